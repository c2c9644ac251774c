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

/* One entry of an attribute list (Drv IDs 4108 to 4116, 4118 and 4119): five 32-bit words,
 * 20 bytes, an answer of n entries being 20 * n bytes. Which words each list writes, and which
 * keep the caller's bytes, is in the caller's reference, caller-reference.md. */
typedef struct XRB_ListEntry {
    int32_t  item;          /* the choice: a code of the list's value slot */
    uint32_t attribute;     /* the choice's attribute word */
    uint32_t extra1;        /* first per-item value */
    uint32_t extra2;        /* second per-item value */
    uint32_t defaultMark;   /* the default's mark for the default choice, 0 for the others */
} XRB_ListEntry;

/* Status codes of every accessor. Only DBR_OK and DBR_MORE_DATA write the size word (and the
 * attribute lists 4108 to 4119 leave it alone on DBR_OK: their size is that of the sizing call). */

/* The value was written to the start of the buffer; the size word holds its size in bytes. */
#define DBR_OK                0
/* The ID lies outside this accessor's range, or the item exists but nothing in its tree answers
 * it under these settings (a switch whose slot value matches no case and has no default, a
 * paper without this command, ...). Asking under other settings may answer. */
#define DBR_NOT_FOUND         1
/* The buffer is null or smaller than the value; the size word holds the bytes needed. Ask
 * again with a buffer of that size. */
#define DBR_MORE_DATA         2
/* The ID lies in this accessor's range, but this library has no item with that ID. */
#define DBR_NO_ENTRY          3
/* The query could not be made: the built-in tables are malformed or lack what the query needs
 * (4126 in VXMK7120, which has no colour tables), memory ran out, or a system service failed. */
#define DBR_FAILED            (-1)
/* The walk reached a string case, but the context has no string slot of that number. */
#define DBR_NO_STRING_PARAM   (-2)
/* The walk reads a value slot the context does not have: pass more values. */
#define DBR_NO_VALUE_PARAM    (-3)
/* The walk reads a per-printer configuration value, but the context has no printer handle (in
 * VXMK7120 neither a handle nor a printer name). */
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
