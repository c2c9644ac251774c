/* The public interface of the K7120 model-data libraries VXKK7120 (kernel mode) and
 * VXMK7120 (user mode). Callers and test harnesses depend on these declarations byte for byte. */
#ifndef XRB_XRB_H
#define XRB_XRB_H

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define XRB_CALL __stdcall
#else
#define XRB_CALL
#endif

/* Exports are named by a .def file on Windows; on other systems everything else is hidden. */
#if defined(XRB_BUILDING_LIBRARY) && !defined(_WIN32)
#define XRB_API __attribute__((visibility("default")))
#else
#define XRB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's current print settings: numbered integer and string parameters and a printer. */
typedef struct QueryContext {
    void*               hPrinter;
    uint32_t            reserved;
    uint32_t            stringCount;
    const char* const*  strings;
    uint32_t            valueCount;
    const int32_t*      values;
    const char16_t*     printerName;   /* UTF-16, NUL-terminated */
} QueryContext;                        /* seven 32-bit words on i386 */

/* Status codes of every accessor. */
#define DBR_OK                0
#define DBR_NOT_FOUND         1
#define DBR_MORE_DATA         2
#define DBR_NO_ENTRY          3
#define DBR_FAILED            (-1)
#define DBR_NO_STRING_PARAM   (-2)
#define DBR_NO_VALUE_PARAM    (-3)
#define DBR_NO_PRINTER_DATA   (-4)

/* Both libraries. */
XRB_API int32_t XRB_CALL XRB_AccessRootDataBase(uint32_t id, const QueryContext* context,
                                                uint32_t bufferSize, void* buffer, uint32_t* sizeOut);
XRB_API int32_t XRB_CALL XRB_AccessDrvDataBase(uint32_t id, const QueryContext* context,
                                               uint32_t bufferSize, void* buffer, uint32_t* sizeOut);

/* VXMK7120 only. */
XRB_API int32_t XRB_CALL XRB_AccessLMDataBase(uint32_t id, const QueryContext* context,
                                              uint32_t bufferSize, void* buffer, uint32_t* sizeOut);
XRB_API int32_t XRB_CALL XRB_AccessMntDataBase(uint32_t id, const QueryContext* context,
                                               uint32_t bufferSize, void* buffer, uint32_t* sizeOut);
XRB_API int32_t XRB_CALL XRB_AccessPADataBase(uint32_t id, const QueryContext* context,
                                              uint32_t bufferSize, void* buffer, uint32_t* sizeOut);
XRB_API int32_t XRB_CALL XRB_AccessSMDataBase(uint32_t id, const QueryContext* context,
                                              uint32_t bufferSize, void* buffer, uint32_t* sizeOut);

/* VXMK7120's load-time entry point: ignores its arguments and returns 1. */
XRB_API int32_t XRB_CALL DllInitialize(void* module, uint32_t reason, void* reserved);

#ifdef __cplusplus
}
#endif

#endif /* XRB_XRB_H */
