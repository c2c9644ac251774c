# Builds and runs the consumer projects against a built tree of the libraries.
#   cmake -DMODE=install|add_subdirectory -DBUILD_DIR=<built tree> -DSOURCE_DIR=<sources>
#         -DWORK_DIR=<scratch folder> -DGENERATOR=<generator> -DC_COMPILER=<cc> -P package_test.cmake
# install:          cmake --install into a scratch prefix; the installed libraries carry a
#                   versioned SONAME and no RUNPATH into the build tree; the caller's reference
#                   and xrb/version.h are installed beside them; the README's pkg-config
#                   example runs as written; a find_package project
#                   and a program built with pkg-config's flags link and run.
# add_subdirectory: a project that adds the sources builds the libraries, links and runs, and
#                   gets none of their tests.
set(consumer_dir ${SOURCE_DIR}/tests/consumer)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${command}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Builds a consumer project and runs its programs: each must answer the A4 paper size.
function(build_and_run_consumer project build)
  run(${CMAKE_COMMAND} -S ${consumer_dir}/${project} -B ${build} -G ${GENERATOR} ${ARGN})
  run(${CMAKE_COMMAND} --build ${build})
  foreach(library vxmk7120 vxkk7120)
    run(${build}/${library}_consumer)
  endforeach()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})

if(MODE STREQUAL "install")
  set(prefix ${WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  foreach(library vxmk7120 vxkk7120 xrbhost)
    file(GLOB installed ${prefix}/lib*/lib${library}.so)
    if(NOT installed)
      message(FATAL_ERROR "lib${library}.so is not installed under ${prefix}")
    endif()
    run(readelf -d ${installed})
    if(NOT output MATCHES "Library soname: \\[lib${library}\\.so\\.[0-9]+\\]")
      message(FATAL_ERROR "lib${library}.so has no versioned SONAME:\n${output}")
    endif()
    if(output MATCHES "(RUNPATH|RPATH)[^\n]*${BUILD_DIR}")
      message(FATAL_ERROR "the installed lib${library}.so looks into the build tree:\n${output}")
    endif()
  endforeach()

  foreach(document caller-reference.md departures.md examples/paper_list.c)
    if(NOT EXISTS ${prefix}/share/doc/xrb/${document})
      message(FATAL_ERROR "the caller's ${document} is not installed in ${prefix}/share/doc/xrb")
    endif()
  endforeach()

  if(NOT EXISTS ${prefix}/include/xrb/version.h)
    message(FATAL_ERROR "xrb/version.h is not installed in ${prefix}/include")
  endif()

  build_and_run_consumer(find_package ${WORK_DIR}/find_package -DCMAKE_PREFIX_PATH=${prefix})

  # The README's pkg-config example, run as written with this prefix for /opt/xrb, from a folder
  # whose docs/ is that of the sources: it must print the paper codes of the reference example.
  file(READ ${SOURCE_DIR}/README.md readme)
  if(NOT readme MATCHES "```sh\n(cc -o paper_list [^`]*)```")
    message(FATAL_ERROR "the README holds no pkg-config example starting with \"cc -o paper_list\"")
  endif()
  string(REPLACE "/opt/xrb" "${prefix}" readme_commands "${CMAKE_MATCH_1}")
  set(readme_dir ${WORK_DIR}/readme)
  file(MAKE_DIRECTORY ${readme_dir})
  file(CREATE_LINK ${SOURCE_DIR}/docs ${readme_dir}/docs SYMBOLIC)
  execute_process(COMMAND sh -e -c "${readme_commands}" WORKING_DIRECTORY ${readme_dir}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  file(READ ${consumer_dir}/paper_list.expected expected)
  if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
    message(FATAL_ERROR "the README's pkg-config example failed (${result}):\n${readme_commands}\n${output}${errors}")
  endif()

  # pkg-config: the flags of one library, and nothing else, build the consumer.
  file(GLOB pkgconfig_dir ${prefix}/lib*/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} ${pkgconfig_dir})
  foreach(library vxmk7120 vxkk7120)
    run(pkg-config --cflags --libs ${library})
    separate_arguments(flags UNIX_COMMAND "${output}")
    set(program ${WORK_DIR}/pkg-config-${library})
    run(${C_COMPILER} ${consumer_dir}/consumer.c ${consumer_dir}/main.c ${flags} -o ${program}
        -Wl,-rpath,${pkgconfig_dir}/..)
    run(${program})
  endforeach()
elseif(MODE STREQUAL "add_subdirectory")
  build_and_run_consumer(add_subdirectory ${WORK_DIR}/add_subdirectory -DXRB_SOURCE_DIR=${SOURCE_DIR})
  run(ctest --test-dir ${WORK_DIR}/add_subdirectory -N)
  if(NOT output MATCHES "Total Tests: 0")
    message(FATAL_ERROR "the consumer's CTest holds tests it did not add:\n${output}")
  endif()
else()
  message(FATAL_ERROR "MODE must be install or add_subdirectory")
endif()
