# Installation of the two libraries with xrb/xrb.h. On Linux: for CMake (find_package(xrb) gives
# xrb::<library> for each, named by the model's manifest) and for pkg-config, with the host stand-in they run on and its
# xrb/host.h. On i386 Windows: the release bundle, made by cpack -G ZIP in the build folder.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The shipped model's libraries (xrb_add_model gives each its xrb:: name and include folder).
set(xrb_libraries ${XRB_MODEL_USER_LIBRARY} ${XRB_MODEL_KERNEL_LIBRARY})
if(WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  # The 64-bit build carries the user-mode DLL for its tests under Wine; nothing ships from it.
  return()
endif()
install(TARGETS ${xrb_libraries} EXPORT xrbTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/xrb/xrb.h ${PROJECT_SOURCE_DIR}/include/xrb/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xrb)
# The caller's reference, with the departures it points to and its example program: in docs/ of
# the Windows bundle, in the documentation folder of a Linux prefix.
if(WIN32)
  set(xrb_doc_dir docs)
else()
  set(xrb_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/caller-reference.md ${PROJECT_SOURCE_DIR}/docs/departures.md
  DESTINATION ${xrb_doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/paper_list.c DESTINATION ${xrb_doc_dir}/examples)

if(WIN32)
  # The bundle: the DLLs (stripped); their import libraries for MinGW and for the Microsoft
  # linker, with the .def files they are made from; xrb.h; the caller's reference; a README for
  # its users; and a checksum of each of them.
  foreach(library ${xrb_libraries})
    string(TOUPPER ${library} file_name)
    install(FILES $<TARGET_LINKER_FILE_DIR:${library}>/${file_name}.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES $<TARGET_PROPERTY:${library},XRB_IMPORT_DEF>
      DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME ${file_name}.def)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/docs/windows-bundle.md DESTINATION . RENAME README.md)
  install(CODE [[
    set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    set(sums "")
    foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
      file(SHA256 "${file}" sum)
      file(RELATIVE_PATH name "${root}" "${file}")
      string(APPEND sums "${sum}  ${name}\n")
    endforeach()
    file(WRITE "${root}/SHA256SUMS" "${sums}")
  ]])
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME xrb-${PROJECT_VERSION}-win32)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

# A versioned SONAME; the installed libraries find each other beside themselves, never in the
# build tree.
set_target_properties(${xrb_libraries} xrbhost PROPERTIES
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR} INSTALL_RPATH "$ORIGIN")
install(TARGETS xrbhost LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/xrb/host.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/xrb)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/xrb)
install(EXPORT xrbTargets NAMESPACE xrb:: DESTINATION ${config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/xrbConfig.cmake.in
  ${PROJECT_BINARY_DIR}/xrbConfig.cmake INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/xrbConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/xrbConfig.cmake ${PROJECT_BINARY_DIR}/xrbConfigVersion.cmake
  DESTINATION ${config_dir})

# Relocatable: the .pc files find the prefix from where they lie.
file(RELATIVE_PATH pkgconfig_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pkgconfig_to_prefix "${pkgconfig_to_prefix}")
foreach(library ${xrb_libraries})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/xrb-library.pc.in ${PROJECT_BINARY_DIR}/${library}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
