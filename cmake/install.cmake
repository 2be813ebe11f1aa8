# What `cmake --install` puts where, and the Debian package that CPack makes
# of the same tree.
include(GNUInstallDirs)

set(WIMBEL_PROGRAMS mapbake kvpack dirpack spritebuild posebox wimbel-inspect)

install(TARGETS ${WIMBEL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The stand-in game library: the archive, its one public header and a
# pkg-config file. The archive is static, so a program that links it also
# needs SDL2, SDL2_image and the C++ runtime; the pkg-config file names them.
install(TARGETS wimbel ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/libwimbel/wimbel.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The prefix is found from the file's own place, so the same file serves
# any --prefix given at install time and the package's /usr. That needs the
# library and header folders below the prefix.
foreach(dir CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the install prefix, not ${${dir}}")
  endif()
endforeach()
file(RELATIVE_PATH WIMBEL_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wimbel.pc.in ${PROJECT_BINARY_DIR}/wimbel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wimbel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The CMake package: find_package(wimbel) gives the programs and the library
# as imported targets and the functions that add asset conversions with
# their dependency files (cmake/wimbelFunctions.cmake). Like the pkg-config
# file, it finds the prefix from its own place.
include(CMakePackageConfigHelpers)
set(WIMBEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wimbel)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/wimbelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/wimbelConfig.cmake
  INSTALL_DESTINATION ${WIMBEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/wimbelConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/wimbelConfig.cmake
  ${PROJECT_BINARY_DIR}/wimbelConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/wimbelFunctions.cmake
  DESTINATION ${WIMBEL_CMAKE_DIR})

# The Tiled editor extension: users copy it into the editor's extensions
# folder (or a project's), so it is installed as data, not loaded from here.
install(FILES ${PROJECT_SOURCE_DIR}/editors/tiled/wimbel.js
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wimbel/tiled)

# Manual pages, gzipped at build time as Debian ships them.
set(WIMBEL_MAN_PAGES)
foreach(program ${WIMBEL_PROGRAMS})
  set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  set(packed ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    # -n leaves the name and time stamp out, so the same page gives the same bytes.
    COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${page} ${packed}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND WIMBEL_MAN_PAGES ${packed})
endforeach()
add_custom_target(manpages ALL DEPENDS ${WIMBEL_MAN_PAGES})
install(FILES ${WIMBEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: `cpack -G DEB` in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wimbel-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "wimbel developers <wimbel-dev@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "asset tools for the wimbel 2D tile-and-sprite game library")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "mapbake converts Tiled TMX maps into map files, kvpack compiles key/value\n"
  "section files into table files, dirpack packs a directory into an archive,\n"
  "spritebuild compiles sprite descriptions, Aseprite sheet data and Tiled\n"
  "tile animations into sprite files, posebox plays a sprite's animation in a\n"
  "window and wimbel-inspect checks and prints any of these files. Includes\n"
  "the static wimbel library that posebox is built on, and an extension for\n"
  "the Tiled editor that exports maps through mapbake.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends is computed with dpkg-shlibdeps from the shared libraries the
# programs actually load (zlib, Mini-XML, SDL2, SDL2_image, the C and C++
# runtimes).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Building a program on the included library takes its headers and
# pkg-config, and the editor extension takes the editor; the tools
# themselves need none of them.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libsdl2-dev, libsdl2-image-dev, pkg-config, tiled")
# Debian ships programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
