# What `cmake --install` and the Debian package hold: the binary, its SSH module and its
# resources (both found by the binary relative to itself), the manual page and the shell
# completions.
include(GNUInstallDirs)

# Installing and packaging take what is built and never build the rest (the tests); the
# Makefile builds the binary first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velmora_ssh_module velmora_usb_module LIBRARY DESTINATION ${velmora_module_dir})
install(DIRECTORY resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora)
# The manual page and the package's changelog are kept compressed, as man and Debian expect;
# gzip -n leaves out the time, so that the same sources give the same bytes.
find_program(GZIP gzip REQUIRED)
configure_file(man/velmora.1.in velmora.1 @ONLY)
configure_file(packaging/changelog.in changelog @ONLY)
foreach(page velmora.1 changelog)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/${page}.gz"
    COMMAND ${GZIP} -9nc "${CMAKE_BINARY_DIR}/${page}" > "${CMAKE_BINARY_DIR}/${page}.gz"
    DEPENDS "${CMAKE_BINARY_DIR}/${page}" VERBATIM)
endforeach()
add_custom_target(velmora_compressed_pages ALL
  DEPENDS "${CMAKE_BINARY_DIR}/velmora.1.gz" "${CMAKE_BINARY_DIR}/changelog.gz")
add_dependencies(velmora velmora_compressed_pages)
install(FILES "${CMAKE_BINARY_DIR}/velmora.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright "${CMAKE_BINARY_DIR}/changelog.gz"
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES completions/velmora.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velmora)
# zsh looks in vendor-completions for the system's own packages and in site-functions under
# any other prefix; the prefix is known only at install time (the package's is /usr).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zsh_folder share/zsh/vendor-completions)
  else()
    set(zsh_folder share/zsh/site-functions)
  endif()
  file(INSTALL \"${CMAKE_SOURCE_DIR}/completions/_velmora\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/\${zsh_folder}\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora team")
set(CPACK_PACKAGE_CONTACT "The Velmora team <velmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps copies of a handset's home-screen layout")
# The extended description; CPack indents it under the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "velmora copies a jailbroken handset's home-screen layout file and a stack
add-on's entries file into backup folders on the handset, lists, restores,
renames and deletes them, from a local web page or the command line. It
reaches the handset through a folder here, over SSH or by cable.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
