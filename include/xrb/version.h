/* The version of both libraries: the numbers of their version resources and the version text
 * that Root ID 2 answers. Read by C, C++ and the resource compiler. */
#ifndef XRB_VERSION_H
#define XRB_VERSION_H

#define XRB_VERSION_MAJOR 4
#define XRB_VERSION_MINOR 32
#define XRB_VERSION_BUILD 2
#define XRB_VERSION_REVISION 2

/* Major and minor version, as Root ID 2 answers it. */
#define XRB_VERSION_TEXT "4.32"
/* All four parts, as the version resources carry them. */
#define XRB_VERSION_FULL_TEXT "4.32.2.2"

#endif /* XRB_VERSION_H */
