/* Lists every paper code the user-mode library knows (Drv ID 4113) with its attribute word, its
 * number and whether it has a printable area, following the size protocol of the attribute lists
 * in docs/caller-reference.md: a sizing call, then one call with a buffer of exactly that size. */
#include <stdio.h>
#include <stdlib.h>

#include "xrb/xrb.h"

enum { kAllPapers = 4113, kPaperCodeSlot = 28 };

int main(void) {
    /* 4113 sets each paper in turn into value slot 28: the context needs 29 value slots. */
    int32_t values[kPaperCodeSlot + 1] = {0};
    QueryContext context = {0};
    context.valueCount = kPaperCodeSlot + 1;
    context.values = values;

    uint32_t size = 0;
    int32_t status = XRB_AccessDrvDataBase(kAllPapers, &context, 0, NULL, &size);
    if (status != DBR_MORE_DATA) {
        fprintf(stderr, "sizing call: status %d\n", (int)status);
        return 1;
    }
    /* A list leaves the size word alone on success: the count comes from the sizing call. */
    const uint32_t count = size / sizeof(XRB_ListEntry);
    XRB_ListEntry* entries = calloc(count, sizeof *entries);
    if (entries == NULL) return 1;
    uint32_t unchanged = size;
    status = XRB_AccessDrvDataBase(kAllPapers, &context, size, entries, &unchanged);
    if (status != DBR_OK) {
        fprintf(stderr, "list call: status %d\n", (int)status);
        free(entries);
        return 1;
    }
    printf("%u paper codes\n", (unsigned)count);
    for (uint32_t i = 0; i < count; ++i) {
        printf("paper %d: attribute 0x%X, number %u, %s\n", (int)entries[i].item, (unsigned)entries[i].attribute,
               (unsigned)entries[i].extra1, entries[i].extra2 == 0 ? "printable area" : "no printable area");
    }
    free(entries);
    return 0;
}
