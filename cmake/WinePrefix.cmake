# Makes the Wine prefix named by the environment's WINEPREFIX, unless it is there already.
#   cmake -DWINE=<wine64> -P WinePrefix.cmake
if(EXISTS "$ENV{WINEPREFIX}/system.reg")
  return()
endif()
execute_process(COMMAND ${WINE} wineboot -i RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineboot -i failed for $ENV{WINEPREFIX}: ${result}")
endif()
