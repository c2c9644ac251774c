// The exports of a model's kernel-mode library: the Root and Drv accessors. The caller's
// printer handle is used as it is; a printer name is never read.

#include "entry/access.h"

XRB_DEFINE_ACCESSOR(XRB_AccessRootDataBase, Root, nullptr)
XRB_DEFINE_ACCESSOR(XRB_AccessDrvDataBase, Drv, nullptr)
