/* The QueryContext layout that callers built elsewhere rely on, pinned wherever this header is
 * compiled: seven 32-bit words on i386; on 64-bit targets the three pointers and the handle
 * widen to 8 bytes on 8-byte boundaries. The list entry is 20 bytes everywhere. */
#ifndef XRB_CONSUMER_QUERY_CONTEXT_LAYOUT_H
#define XRB_CONSUMER_QUERY_CONTEXT_LAYOUT_H

#include <stddef.h>

#include "xrb/xrb.h"

#ifdef __cplusplus
#define XRB_LAYOUT_ASSERT(condition) static_assert(condition, #condition)
#else
#define XRB_LAYOUT_ASSERT(condition) _Static_assert(condition, #condition)
#endif

#if defined(__i386__)
XRB_LAYOUT_ASSERT(sizeof(QueryContext) == 28);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, reserved) == 4);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, stringCount) == 8);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, strings) == 12);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, valueCount) == 16);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, values) == 20);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, printerName) == 24);
#elif defined(__x86_64__)
XRB_LAYOUT_ASSERT(sizeof(QueryContext) == 48);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, reserved) == 8);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, stringCount) == 12);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, strings) == 16);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, valueCount) == 24);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, values) == 32);
XRB_LAYOUT_ASSERT(offsetof(QueryContext, printerName) == 40);
#else
#error "no QueryContext layout is pinned for this processor"
#endif
XRB_LAYOUT_ASSERT(offsetof(QueryContext, hPrinter) == 0);
/* The list entry is five 32-bit words on every processor. */
XRB_LAYOUT_ASSERT(sizeof(XRB_ListEntry) == 20);
XRB_LAYOUT_ASSERT(offsetof(XRB_ListEntry, attribute) == 4);
XRB_LAYOUT_ASSERT(offsetof(XRB_ListEntry, extra1) == 8);
XRB_LAYOUT_ASSERT(offsetof(XRB_ListEntry, extra2) == 12);
XRB_LAYOUT_ASSERT(offsetof(XRB_ListEntry, defaultMark) == 16);

#undef XRB_LAYOUT_ASSERT

#endif
