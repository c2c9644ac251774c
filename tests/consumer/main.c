/* The consumer as an ordinary program, for systems where it starts at main. */
#include "xrb/xrb.h"

int32_t XRB_CALL RunConsumer(void);

int main(void) { return RunConsumer(); }
