/* A driver component's view of one library: compiled against xrb.h alone and linked against
 * the library, on Windows through its import library and with neither a C runtime nor a loader
 * call. RunConsumer asks for the A4 paper size (Drv ID 4099, paper code 9 in value slot 28) and
 * returns 0 when the answer is 210 x 297 mm in 0.01 mm, otherwise the step that went wrong. On
 * Windows it is the program's entry point, its result the exit code; elsewhere main.c calls it. */
#include "query_context_layout.h"
#include "xrb/xrb.h"

enum { kPaperSizeId = 4099, kPaperCodeSlot = 28, kA4 = 9 };

static const int32_t kValues[kPaperCodeSlot + 1] = {[kPaperCodeSlot] = kA4};
static const QueryContext kContext = {0, 0, 0, 0, kPaperCodeSlot + 1, kValues, 0};

int32_t XRB_CALL RunConsumer(void) {
    int32_t size[2] = {0, 0};
    uint32_t written = 0;
    if (XRB_AccessDrvDataBase(kPaperSizeId, &kContext, sizeof size, size, &written) != DBR_OK) return 1;
    if (written != sizeof size) return 2;
    if (size[0] != 21000 || size[1] != 29700) return 3;
    return 0;
}
