# The manifest of the Q5300, a small model that is not shipped: it proves that a model is its
# folder. Its Root and Drv content are its own, written with what the K7120's content shares
# (its templates, lets and consts, by import).
set(XRB_MODEL_NAME Q5300)
set(XRB_MODEL_KERNEL_LIBRARY vxkq5300)
set(XRB_MODEL_USER_LIBRARY vxmq5300)
set(XRB_MODEL_VERSION 1.0.0.1)
# Both libraries hold the Root and Drv databases only.
set(XRB_MODEL_KERNEL_CONTENT root.xrb drv.xrb)
set(XRB_MODEL_USER_CONTENT root.xrb drv.xrb)
# The most bytes each i386 DLL may take stripped (its image is a few hundred bytes).
set(XRB_MODEL_KERNEL_DLL_BUDGET 65536)
set(XRB_MODEL_USER_DLL_BUDGET 65536)
# Its golden answers and its content tests lie in this folder.
set(XRB_MODEL_GOLDEN_DIR golden)
set(XRB_MODEL_CONTENT_TESTS tests)
# Every test of this model carries this label besides its own: ctest -L model runs them.
set(XRB_MODEL_TEST_LABELS model)
