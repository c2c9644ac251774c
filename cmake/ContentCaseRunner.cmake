# The content case tables of the Linux suite with the runner that takes them to a library's
# accessors outside GoogleTest: the Wine run of tests/windows and the emulator run of tests/i386.
set(content ${PROJECT_SOURCE_DIR}/tests/content)
set(XRB_CONTENT_CASE_RUNNER_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/windows/content_cases.cpp
  ${content}/root_cases.cpp
  ${content}/drv_cases.cpp
  ${content}/lm_cases.cpp
  ${content}/mnt_cases.cpp
  ${content}/pa_cases.cpp
  ${content}/sm_cases.cpp)
