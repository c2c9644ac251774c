/* Control interface of libxrbhost, the Linux stand-in for the Win32, spooler and graphics-engine
 * services that the two libraries call. Tests and tools use it to set up printers, their
 * configuration values, the clock and the locale, and to inject allocation failures. */
#ifndef XRB_HOST_H
#define XRB_HOST_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(XRB_BUILDING_HOST)
#define XRBHOST_API __attribute__((visibility("default")))
#else
#define XRBHOST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Adds or finds a printer; returns a handle valid for GetPrinterDataW and EngGetPrinterData. */
XRBHOST_API void* xrbhost_add_printer(const char16_t* name);
/* Stores a configuration value of any length; 0 on success. */
XRBHOST_API int32_t xrbhost_set_printer_data(void* printer, const char16_t* valueName,
                                             const void* data, uint32_t size);
/* No printers, real clock, default locale, no injected faults. */
XRBHOST_API void xrbhost_reset(void);
/* Freezes the clock at the given local time. */
XRBHOST_API void xrbhost_set_local_time(uint16_t year, uint16_t month, uint16_t day,
                                        uint16_t hour, uint16_t minute, uint16_t second);
/* What the locale answers for the measurement system; -1: the read fails. */
XRBHOST_API void xrbhost_set_measurement_system(int32_t value);
/* The n-th allocation from now returns null; 0: none. */
XRBHOST_API void xrbhost_fail_allocation(int32_t n);
/* Allocated and not yet released. */
XRBHOST_API int32_t xrbhost_live_allocations(void);
/* Every call of GlobalAlloc or EngAllocMem so far, refused ones included (wraps around; compare
 * two readings). */
XRBHOST_API uint32_t xrbhost_allocation_requests(void);
/* Opened by name and not yet closed. */
XRBHOST_API int32_t xrbhost_open_printers(void);

#ifdef __cplusplus
}
#endif

#endif /* XRB_HOST_H */
