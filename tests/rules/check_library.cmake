# Checks a built shared library against the rules it must follow. Run with cmake -P:
#
#   -DLIBRARY=<file>        the shared library
#   -DNM=<nm>               and, with OBJECTS, -DREADELF=<readelf>
#   -DEXPORTS=<a;b;...>     the dynamic symbols it must define, exactly
#   -DEXPORTS_DEF=<file>    or the names of a Windows .def file's EXPORTS section
#   -DIMPORTS=<a;b;...>     optional: the symbols it may leave undefined besides the C runtime's
#                           start-up references; every one of them must be used
#   -DSANITIZED=ON          the library is instrumented: the sanitizer runtime's symbols are allowed
#   -DOBJECTS=<a;b;...>     optional: the object files and archives linked into it, which must hold
#                           no static constructor and no writable data
cmake_minimum_required(VERSION 3.25)

set(failures "")

# The dynamic symbols of LIBRARY that nm lists with the given option, sorted.
function(dynamic_symbols option out)
  execute_process(COMMAND ${NM} -D ${option} ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "[A-Za-z] [A-Za-z_][A-Za-z0-9_@.]*\n" entries "${listing}")
  set(names "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^. ([^\n@]*)[^\n]*\n$" "\\1" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The exports named by a .def file: the first word of each line after EXPORTS.
function(def_file_exports file out)
  file(STRINGS ${file} lines)
  set(names "")
  set(in_exports OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^EXPORTS")
      set(in_exports ON)
    elseif(in_exports AND line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(expect_same what expected actual)
  list(SORT expected)
  list(SORT actual)
  if(NOT expected STREQUAL actual)
    set(failures "${failures}${what} of ${LIBRARY}:\n  expected: ${expected}\n  actual:   ${actual}\n" PARENT_SCOPE)
  endif()
endfunction()

if(EXPORTS_DEF)
  def_file_exports(${EXPORTS_DEF} EXPORTS)
endif()
dynamic_symbols(--defined-only exported)
expect_same("exports" "${EXPORTS}" "${exported}")

if(DEFINED IMPORTS)
  # What the C start-up files reference weakly in every shared library.
  set(crt_references _ITM_deregisterTMCloneTable _ITM_registerTMCloneTable __cxa_finalize __gmon_start__)
  dynamic_symbols(--undefined-only undefined)
  list(REMOVE_ITEM undefined ${crt_references})
  if(SANITIZED)
    list(FILTER undefined EXCLUDE REGEX "^__(asan|ubsan|tsan|msan|lsan|sanitizer|sancov)")
  endif()
  expect_same("undefined symbols (besides the C runtime's)" "${IMPORTS}" "${undefined}")
endif()

# A static constructor shows as an .init_array, .ctors or .preinit_array section; a writable global
# as a .data, .bss or thread-local section that is not empty. Constant tables that hold addresses
# land in .data.rel.ro, which the loader makes read-only once it has relocated them.
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${READELF} -S --wide ${object} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} failed on ${object}")
  endif()
  # Section lines without the bracketed number: a bracket would group list items in CMake.
  string(REGEX MATCHALL "(File: [^\n]*|\\.[^ \n]+ +[A-Z_]+ +[0-9a-f]+ [0-9a-f]+ [0-9a-f]+)" sections "${listing}")
  set(member ${object})
  foreach(section IN LISTS sections)
    if(section MATCHES "^File: (.*)")
      set(member ${CMAKE_MATCH_1})
      continue()
    endif()
    string(REGEX MATCH "^(\\.[^ ]+) +[A-Z_]+ +[0-9a-f]+ [0-9a-f]+ ([0-9a-f]+)$" parsed "${section}")
    set(name ${CMAKE_MATCH_1})
    set(size ${CMAKE_MATCH_2})
    if(name MATCHES "^\\.(init_array|ctors|preinit_array)")
      set(failures "${failures}${member}: a static constructor (${name})\n")
    elseif(name MATCHES "^\\.(data|bss|tdata|tbss)" AND NOT name MATCHES "^\\.data\\.rel\\.ro"
           AND NOT size MATCHES "^0+$")
      set(failures "${failures}${member}: writable data (${name}, 0x${size} bytes)\n")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${LIBRARY} follows the rules checked")
