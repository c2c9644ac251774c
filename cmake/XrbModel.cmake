# xrb_add_model(<folder> [KERNEL_CONTENT <source>...]): one printer model of the engine, from the
# folder holding its content sources and its manifest, model.cmake (relative folders are taken
# from the calling CMakeLists.txt). Makes
#   xrb_image_<library>        each library's compiled image (every content warning an error), with
#                              its figures, node map and plain tables in the model's build folder
#   <library>                  the two libraries (Linux) or DLLs (Windows, with the export file and
#                              the version resource made from the manifest), and xrb::<library>
#   xrbq_image_<library>       where xrbq is built, the image module it walks to explain answers
#   xrb_models                 a target that builds every model's libraries
#   golden.<model>.<kind>      in test builds, the golden-answer test of each library: every answer
#                              of its settings space against <library>.txt in the folder the
#                              manifest's XRB_MODEL_GOLDEN_DIR names (relative to the model's folder)
#   dlls.headers.<model>       in i386 test builds, the check of the DLLs (scripts/check_dlls.sh)
#   the content tests          in test builds, the folder the manifest's XRB_MODEL_CONTENT_TESTS
#                              names (relative to the model's folder), added with the manifest's
#                              variables and XRB_MODEL_OUTPUT_DIR, the folder of the images' node
#                              maps and figures; its tests carry the label content
# The golden-answer and content tests carry the manifest's XRB_MODEL_TEST_LABELS too, if it sets any.
# KERNEL_CONTENT compiles the kernel-mode image from other sources than the manifest's (tests only).
# The project's targets (xrbc, xrb_runtime, xrb_engine, ...) must be defined by the time the build
# is generated.
include_guard(GLOBAL)
include(GNUInstallDirs)

# Each model this configuration makes lists its libraries under lib/models (below); a model
# removed since the last configuration must no longer be found by its name.
file(REMOVE_RECURSE ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/models)

# The source root of the engine, which holds the accessors' sources.
set(xrb_engine_source_dir ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH xrb_engine_source_dir)

# Each library's DatabaseImage is compiled from the content sources at build time; the content
# compiler prints the image's figures as it goes.
set(XRB_CONTENT_COMPILER "" CACHE FILEPATH
    "A content compiler built for the build machine (for cross builds); empty: build it here")
if(CMAKE_CROSSCOMPILING AND NOT XRB_CONTENT_COMPILER)
  message(FATAL_ERROR "A cross build needs XRB_CONTENT_COMPILER: an xrbc built for this machine")
endif()

# xrb_imported_files(<variable> <source>...): the files the sources import (`import "<path>"`, from
# the importing file's folder), and those they import in turn, as absolute paths. The sources are
# read again whenever one changes, so that a new import is found.
function(xrb_imported_files variable)
  set(pending ${ARGN})
  set(found "")
  while(pending)
    list(POP_FRONT pending file)
    if(NOT EXISTS ${file})
      continue()  # the compiler names the import it cannot read
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(STRINGS ${file} imports REGEX "^[ \t]*import[ \t]+\"[^\"]+\"")
    cmake_path(GET file PARENT_PATH folder)
    foreach(line IN LISTS imports)
      string(REGEX REPLACE "^[ \t]*import[ \t]+\"([^\"]+)\".*$" "\\1" imported "${line}")
      cmake_path(ABSOLUTE_PATH imported BASE_DIRECTORY ${folder} NORMALIZE)
      if(NOT imported IN_LIST found)
        list(APPEND found ${imported})
        list(APPEND pending ${imported})
      endif()
    endforeach()
  endwhile()
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

# xrb_add_image(<library> <output folder> <source>...): the static library xrb_image_<library>
# holding the compiled image of the sources (paths from the project's source root, or absolute;
# every warning an error), with figures_<library>.json, the node map nodes_<library>.json and the
# plain tables tables_<library>.txt (which the image check compares with the expected ones) in
# the output folder. The files the sources import are dependencies of the image too.
function(xrb_add_image library output_dir)
  if(XRB_CONTENT_COMPILER)
    set(xrbc_command ${XRB_CONTENT_COMPILER})
    set(xrbc_dependency ${XRB_CONTENT_COMPILER})
  else()
    set(xrbc_command $<TARGET_FILE:xrbc>)
    set(xrbc_dependency xrbc)
  endif()
  set(image_source ${output_dir}/image_${library}.cpp)
  set(figures ${output_dir}/figures_${library}.json)
  set(node_map ${output_dir}/nodes_${library}.json)
  set(tables ${output_dir}/tables_${library}.txt)
  string(TOUPPER ${library} display_name)
  set(source_files "")
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE file)
    list(APPEND source_files ${file})
  endforeach()
  xrb_imported_files(imported_files ${source_files})
  # The compiler runs in the source root: its diagnostics and node map name the files so that an
  # editor opened there can follow them.
  add_custom_command(
    OUTPUT ${image_source} ${figures} ${node_map} ${tables}
    COMMAND ${xrbc_command} -Werror --name ${display_name} -o ${image_source} --figures-json ${figures}
            --node-map ${node_map} --tables ${tables} ${ARGN}
    DEPENDS ${xrbc_dependency} ${source_files} ${imported_files}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Compiling the ${display_name} content"
    VERBATIM)
  add_library(xrb_image_${library} STATIC ${image_source})
  # The image holds the engine's tables and the composite queries' side tables.
  target_link_libraries(xrb_image_${library} PRIVATE xrb_runtime xrb_queries)
  add_custom_target(xrb_figures_${library} DEPENDS ${figures} ${node_map} ${tables})
endfunction()

# xrb_add_model_library(<kernel|user> <library> <output folder>): a model's library of that kind
# over its image xrb_image_<library>: the same engine, queries and accessors in every library,
# with the platform binding of its kind. XRB_MODEL_NAME and XRB_MODEL_VERSION come from the
# caller's manifest.
function(xrb_add_model_library kind library output_dir)
  set(entry ${xrb_engine_source_dir}/entry)
  add_library(${library} SHARED ${entry}/access.cpp ${entry}/${kind}_exports.cpp)
  target_link_libraries(${library} PRIVATE
    xrb_runtime xrb_queries xrb_engine xrb_entry xrb_image_${library} xrb_platform_${kind})
  add_library(xrb::${library} ALIAS ${library})
  target_include_directories(${library} INTERFACE
    $<BUILD_INTERFACE:${xrb_engine_source_dir}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # Nothing but the accessors may be resolved from outside.
  target_link_options(${library} PRIVATE -Wl,--exclude-libs,ALL)
  # Every symbol resolved at link time, except under clang's sanitizers, whose run time lives in
  # the program that loads the library and is found only then.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (XRB_SANITIZE OR XRB_THREAD_SANITIZE)))
    target_link_options(${library} PRIVATE -Wl,--no-undefined)
  endif()
  if(WIN32)
    xrb_make_dll(${kind} ${library} ${output_dir})
  endif()
endfunction()

# xrb_make_dll(<kernel|user> <library> <output folder>): the library as a DLL: exports named by a
# .def file, a version resource, and neither C runtime nor libgcc, so that each DLL imports
# exactly what its platform binding calls.
function(xrb_make_dll kind library output_dir)
  set(entry ${xrb_engine_source_dir}/entry)
  string(REPLACE "." ", " version_numbers ${XRB_MODEL_VERSION})
  string(TOUPPER ${library} file_name)
  string(TOUPPER ${kind} kind_upper)
  # The export file and the version resource, named for the model's DLL.
  set(def_file ${output_dir}/${library}_exports.def)
  configure_file(${entry}/${kind}.def.in ${def_file} @ONLY)
  configure_file(${entry}/library.rc.in ${output_dir}/${library}.rc @ONLY)
  target_sources(${library} PRIVATE ${output_dir}/${library}.rc)
  set_target_properties(${library} PROPERTIES PREFIX "" OUTPUT_NAME ${file_name} SUFFIX ".DLL")
  target_link_options(${library} PRIVATE -nostdlib)
  # The linker does not count an export named only by the .def file as a use, and the
  # link-time optimiser would drop it with everything it calls: each export is named to the
  # linker as a symbol to keep, by its symbol (an i386 stdcall name is "_" name "@" bytes).
  file(STRINGS ${def_file} exported REGEX "^    [A-Za-z_]+ = [A-Za-z_]+@[0-9]+$")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(TRANSFORM exported REPLACE "^.* = (.*)$" "-Wl,--undefined=_\\1")
  else()
    list(TRANSFORM exported REPLACE "^    ([A-Za-z_]+) = .*$" "-Wl,--undefined=\\1")
  endif()
  target_link_options(${library} PRIVATE ${exported})
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    find_program(XRB_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
    target_sources(${library} PRIVATE ${def_file})
    # Every stdcall name, exported or imported, must match its decoration exactly: a
    # declaration with the wrong calling convention fails to link instead of being matched.
    target_link_options(${library} PRIVATE -Wl,--disable-stdcall-fixup)
    # The linker's import library defines the undecorated export names, while a program
    # compiled with xrb.h asks for the stdcall ones (_XRB_AccessDrvDataBase@20). dlltool
    # --kill-at writes one in its place that binds each decorated name to its undecorated
    # export; the DLL's export table stays as the .def file says.
    file(READ ${def_file} exports)
    string(REGEX REPLACE "[A-Za-z_]+ = ([A-Za-z_]+@[0-9]+)" "\\1" exports "${exports}")
    # This file ships in the bundle beside the import libraries, for other toolchains.
    string(REGEX REPLACE "^(;[^\n]*\n)+"
      "; The exports of ${file_name}.DLL by their stdcall names. The DLL exports each without its\n; decoration; an import library made with --kill-at (llvm-dlltool -m i386 -k -d ${file_name}.def)\n; binds the decorated name a compiler asks for to that export.\n"
      exports "${exports}")
    set(import_def ${output_dir}/${library}_import.def)
    file(WRITE ${import_def} "${exports}")
    set_target_properties(${library} PROPERTIES XRB_IMPORT_DEF ${import_def})
    # The DLL ships stripped, within its budget: each link says how much room is left.
    add_custom_command(TARGET ${library} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:${library}> -DSTRIP=${CMAKE_STRIP}
              -DCOPY=${output_dir}/${file_name}.stripped
              -DBUDGET=${XRB_MODEL_${kind_upper}_DLL_BUDGET}
              -P ${entry}/stripped_size.cmake
      VERBATIM)
    add_custom_command(TARGET ${library} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${import_def}
              --output-lib $<TARGET_LINKER_FILE_NAME:${library}>
      # The same in the format of the Microsoft linker (and lld-link), for the bundle's users.
      COMMAND ${XRB_LLVM_DLLTOOL} -m i386 -k -d ${import_def} -l ${file_name}.lib
      WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:${library}>
      VERBATIM)
  else()
    # 64-bit Windows has one calling convention and no decorated names: the same exports
    # without their i386 symbols.
    file(READ ${def_file} exports)
    string(REGEX REPLACE " = [A-Za-z_]+@[0-9]+" "" exports "${exports}")
    file(WRITE ${output_dir}/${library}.def "${exports}")
    target_sources(${library} PRIVATE ${output_dir}/${library}.def)
  endif()

  if(kind STREQUAL "user")
    # The user-mode DLL is loaded into Windows processes and entered at DllInitialize.
    target_link_options(${library} PRIVATE -Wl,--subsystem,windows)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${library} PRIVATE -Wl,--entry,_DllInitialize@12)
    else()
      target_link_options(${library} PRIVATE -Wl,--entry,DllInitialize)
    endif()
  else()
    # The kernel-mode DLL is loaded by the graphics engine in kernel mode and has no entry point.
    target_link_options(${library} PRIVATE -Wl,--subsystem,native -Wl,--entry,0)
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
      # The graphics engine's import library exists for i386 only, where the kernel-mode DLL
      # ships; the 64-bit build is there to run the user-mode DLL under Wine.
      set_target_properties(${library} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endif()
endfunction()

function(xrb_add_model folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "KERNEL_CONTENT")
  cmake_path(ABSOLUTE_PATH folder BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE
             OUTPUT_VARIABLE model_dir)
  string(REGEX REPLACE "/$" "" model_dir ${model_dir})
  # The manifest's variables (XRB_MODEL_*) hold in this function only, and only the manifest's:
  # none is inherited from the shipped model's manifest, which the top CMakeLists.txt reads too.
  get_cmake_property(variables VARIABLES)
  list(FILTER variables INCLUDE REGEX "^XRB_MODEL_")
  foreach(variable IN LISTS variables)
    unset(${variable})
  endforeach()
  include(${model_dir}/model.cmake)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${model_dir}/model.cmake)
  # The content is named from the source root, as the compiler's diagnostics name it.
  file(RELATIVE_PATH model_path ${PROJECT_SOURCE_DIR} ${model_dir})
  set(output_dir ${PROJECT_BINARY_DIR}/${model_path})
  file(MAKE_DIRECTORY ${output_dir})
  list(TRANSFORM XRB_MODEL_KERNEL_CONTENT PREPEND ${model_path}/ OUTPUT_VARIABLE kernel_content)
  list(TRANSFORM XRB_MODEL_USER_CONTENT PREPEND ${model_path}/ OUTPUT_VARIABLE user_content)
  if(arg_KERNEL_CONTENT)
    set(kernel_content ${arg_KERNEL_CONTENT})
  endif()

  xrb_add_image(${XRB_MODEL_KERNEL_LIBRARY} ${output_dir} ${kernel_content})
  xrb_add_image(${XRB_MODEL_USER_LIBRARY} ${output_dir} ${user_content})
  xrb_add_model_library(kernel ${XRB_MODEL_KERNEL_LIBRARY} ${output_dir})
  xrb_add_model_library(user ${XRB_MODEL_USER_LIBRARY} ${output_dir})
  # Every model's folder, for the runs that take each model in turn (the emulator's, tests/i386).
  set_property(GLOBAL APPEND PROPERTY XRB_MODEL_FOLDERS ${model_dir})
  # xrb_models builds every model's libraries: what a change of shared content rebuilds.
  if(NOT TARGET xrb_models)
    add_custom_target(xrb_models)
  endif()
  add_dependencies(xrb_models ${XRB_MODEL_KERNEL_LIBRARY} ${XRB_MODEL_USER_LIBRARY})
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND XRB_BUILD_TESTS)
    xrb_add_dll_check()
  endif()
  if(NOT WIN32)
    # Where the library loader of tools and tests finds the model's libraries by its name.
    set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
    set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    file(WRITE ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/models/${XRB_MODEL_NAME}
         "kernel ${prefix}${XRB_MODEL_KERNEL_LIBRARY}${suffix}\nuser ${prefix}${XRB_MODEL_USER_LIBRARY}${suffix}\n")
  endif()
  if(COMMAND xrbq_add_image_module)
    xrb_add_model_inspection(${output_dir} ${model_dir}/${XRB_MODEL_GOLDEN_DIR})
  endif()
  if(XRB_BUILD_TESTS AND NOT WIN32 AND XRB_MODEL_CONTENT_TESTS)
    set(XRB_MODEL_OUTPUT_DIR ${output_dir})
    cmake_path(ABSOLUTE_PATH XRB_MODEL_CONTENT_TESTS BASE_DIRECTORY ${model_dir} NORMALIZE
               OUTPUT_VARIABLE tests_dir)
    file(RELATIVE_PATH tests_path ${PROJECT_SOURCE_DIR} ${tests_dir})
    add_subdirectory(${tests_dir} ${PROJECT_BINARY_DIR}/${tests_path})
    set_property(DIRECTORY ${tests_dir} APPEND PROPERTY LABELS content ${XRB_MODEL_TEST_LABELS})
  endif()
endfunction()

# xrb_add_dll_check(): the test dlls.headers.<model>, which checks the caller's model's i386 DLLs as
# Windows will load them (scripts/check_dlls.sh) against its manifest's names, version and budgets.
function(xrb_add_dll_check)
  string(TOUPPER ${XRB_MODEL_KERNEL_LIBRARY} kernel_file)
  string(TOUPPER ${XRB_MODEL_USER_LIBRARY} user_file)
  set(test dlls.headers.${XRB_MODEL_NAME})
  add_test(NAME ${test}
           COMMAND ${xrb_engine_source_dir}/scripts/check_dlls.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                   ${kernel_file}.DLL ${user_file}.DLL ${XRB_MODEL_VERSION}
                   ${XRB_MODEL_KERNEL_DLL_BUDGET} ${XRB_MODEL_USER_DLL_BUDGET})
  set_property(TEST ${test} APPEND PROPERTY LABELS windows ${XRB_MODEL_TEST_LABELS})
endfunction()

# xrb_add_model_inspection(<output folder> <golden folder>): xrbq's image module of each of the
# caller's model libraries, and the test that asks each library for every answer of its settings
# space and compares them with <golden folder>/<library>.txt (xrbq checks its own walk of each
# answer against the library's on the way).
function(xrb_add_model_inspection output_dir golden_dir)
  foreach(kind kernel user)
    string(TOUPPER ${kind} kind_upper)
    set(library ${XRB_MODEL_${kind_upper}_LIBRARY})
    string(COMPARE EQUAL ${kind} kernel kernel_mode)
    xrbq_add_image_module(${library} ${output_dir}/nodes_${library}.json ${kernel_mode})
    add_dependencies(xrbq xrbq_image_${library})
    if(XRB_BUILD_TESTS)
      set(test golden.${XRB_MODEL_NAME}.${kind})
      add_test(NAME ${test}
               COMMAND bash ${xrb_engine_source_dir}/tests/golden/check.sh $<TARGET_FILE:xrbq>
                       $<TARGET_LINKER_FILE:${library}> ${golden_dir}/${library}.txt)
      set_property(TEST ${test} APPEND PROPERTY LABELS golden ${XRB_MODEL_TEST_LABELS})
    endif()
  endforeach()
endfunction()
