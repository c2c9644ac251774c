# The manifest of the model whose content lies in this folder: its name, the base names of its
# two libraries (kernel mode and user mode) and its version. Everything that names the model or
# carries its version is made from these: the libraries and DLLs, their export files and version
# resources, the packages and the bundle. Root ID 2 answers the major and minor parts as the
# content's version text, which the version tests compare with this version.
set(XRB_MODEL_NAME K7120)
set(XRB_MODEL_KERNEL_LIBRARY vxkk7120)
set(XRB_MODEL_USER_LIBRARY vxmk7120)
set(XRB_MODEL_VERSION 4.32.2.2)
# The content sources each library is compiled from, in this folder: both hold the Root and Drv
# databases; the kernel-mode one adds the colour tables, the user-mode one its four databases.
set(XRB_MODEL_KERNEL_CONTENT root.xrb drv.xrb colour.xrb)
set(XRB_MODEL_USER_CONTENT root.xrb drv.xrb lm.xrb mnt.xrb pa.xrb sm.xrb)
# The most bytes each i386 DLL may take stripped of its symbol tables, as it ships: every link
# of a DLL prints its stripped size against its budget and the room left, and fails past it
# (entry/stripped_size.cmake); scripts/check_dlls.sh checks them again.
set(XRB_MODEL_KERNEL_DLL_BUDGET 65536)
set(XRB_MODEL_USER_DLL_BUDGET 73728)
# The folder of the golden answers, <library>.txt for each library, from this folder.
set(XRB_MODEL_GOLDEN_DIR ../tests/golden)
# The folder of the content tests, from this folder: its CMakeLists.txt makes them from the
# model's case tables, with this manifest's variables at hand.
set(XRB_MODEL_CONTENT_TESTS ../tests/content)
