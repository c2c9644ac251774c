// A small loadable module that hands xrbq the compiled image of one library and the node map
// the content compiler wrote beside it. Both images define the same symbols, so each lives in a
// module of its own, loaded next to the library it belongs to.
#include "engine/image.h"

extern "C" __attribute__((visibility("default"))) const xrb::DatabaseImage* xrbq_database_image() {
    return &xrb::LibraryImage();
}

extern "C" __attribute__((visibility("default"))) const char* xrbq_node_map_path() {
    return XRBQ_NODE_MAP;
}

// The kernel-mode library reads only hPrinter and always answers measurement system 1.
extern "C" __attribute__((visibility("default"))) int xrbq_kernel_mode() { return XRBQ_KERNEL_MODE; }
