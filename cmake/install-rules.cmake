# Installing: the program and its manual page, the library, its headers, a
# CMake package, pkg-config files and the licence. A project that takes
# anyform in with add_subdirectory and sets CMAKE_SKIP_INSTALL_RULES gets
# none of this.
#
# A static and a shared build install into one prefix, as distributions ship
# both: the files both kinds install are the same in each, and each kind adds
# its own, the library, its targets file in the CMake package, and for the
# static one a pkg-config module.
include(CMakePackageConfigHelpers)

set(ANYFORM_KIND static)
get_target_property(ANYFORM_CTYPE_TYPE anyform_ctype TYPE)
if(ANYFORM_CTYPE_TYPE STREQUAL "SHARED_LIBRARY")
  set(ANYFORM_KIND shared)
endif()

set(ANYFORM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/anyform)
install(TARGETS anyform RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES docs/anyform.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The library's manual page, and for each table, routine and function a
# page that points to it, so that man tToUP and man mystrcasecmp find it.
set(ANYFORM_MAN3_LINKS
  _fw_ctype_ tToUP tToLOW _uchars_ _lchars_
  mystrcmp mystrncmp mystrcasecmp mystrncasecmp
  ct_isupper ct_islower ct_isdigit ct_isspace ct_ispunct ct_iscntrl ct_isxdigit ct_isblank
  ct_isalpha ct_isalnum ct_isgraph ct_isprint ct_toupper ct_tolower)
set(ANYFORM_MAN3_PAGES docs/anyform-ctype.3)
foreach(name IN LISTS ANYFORM_MAN3_LINKS)
  file(CONFIGURE OUTPUT man3/${name}.3 CONTENT ".so man3/anyform-ctype.3\n")
  list(APPEND ANYFORM_MAN3_PAGES ${PROJECT_BINARY_DIR}/man3/${name}.3)
endforeach()
install(FILES ${ANYFORM_MAN3_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(TARGETS anyform_ctype EXPORT anyformTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/anyform/ctype.h include/anyform/ctype.hpp
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/anyform)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# anyformConfig.cmake chooses between the kinds' targets files.
install(EXPORT anyformTargets NAMESPACE anyform:: DESTINATION ${ANYFORM_CMAKE_DIR}
        FILE anyform-ctype-${ANYFORM_KIND}-targets.cmake)
configure_package_config_file(cmake/anyformConfig.cmake.in anyformConfig.cmake
  INSTALL_DESTINATION ${ANYFORM_CMAKE_DIR})
write_basic_package_version_file(anyformConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/anyformConfig.cmake
              ${PROJECT_BINARY_DIR}/anyformConfigVersion.cmake
        DESTINATION ${ANYFORM_CMAKE_DIR})

# The pkg-config files name their prefix as an absolute path: pkgconf keeps
# a path with .. as it is, and it drops the system's own directories only
# where a path matches one exactly, so a prefix found from the file's place
# would hand every consumer of a /usr install an -I and an -L of its own.
# The prefix is the one the files are installed under, filled in at install
# time, so that cmake --install --prefix gets its own; DESTDIR stages them
# as every other file. An install directory given as an absolute path
# stands in them as it is.
foreach(dir IN ITEMS INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ANYFORM_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ANYFORM_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(ANYFORM_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
# anyform_pc(NAME): NAME.pc, configured now but for the prefix, which the
# install fills in.
function(anyform_pc name)
  set(ANYFORM_PC_NAME ${name})
  configure_file(cmake/anyform-ctype.pc.in ${name}.pc.in @ONLY)
  install(CODE "configure_file(\"${PROJECT_BINARY_DIR}/${name}.pc.in\"
                               \"${PROJECT_BINARY_DIR}/${name}.pc\" @ONLY)")
  install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
# anyform-ctype gives the shared library where there is one, as the linker
# takes it before the archive; anyform-ctype-static names the archive
# itself, since pkg-config's --static alone does not choose an archive.
set(ANYFORM_PC_KIND "")
set(ANYFORM_PC_LIBS "-L\${libdir} -lanyform_ctype")
anyform_pc(anyform-ctype)
if(ANYFORM_KIND STREQUAL "static")
  set(ANYFORM_PC_KIND ", the static archive")
  set(ANYFORM_PC_LIBS
      "\${libdir}/${CMAKE_STATIC_LIBRARY_PREFIX}anyform_ctype${CMAKE_STATIC_LIBRARY_SUFFIX}")
  anyform_pc(anyform-ctype-static)
endif()
