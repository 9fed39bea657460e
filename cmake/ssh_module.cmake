# The SSH device, kept out of the binary so that a run on a local device loads neither libssh
# nor what it pulls in. Its code is a static, position-independent library (the SSH tests link
# it directly) wrapped in a module that the binary opens only for an ssh:// device. The module
# takes the device layer's code (Status, the file system seam) from the binary, which
# carries all of it and exports it, so that the process holds one copy of each.
include(GNUInstallDirs)

list(TRANSFORM velmora_ssh_sources PREPEND "${CMAKE_SOURCE_DIR}/src/device/ssh/"
     OUTPUT_VARIABLE ssh_sources)
add_library(velmora_ssh STATIC ${ssh_sources})
set_target_properties(velmora_ssh PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(velmora_ssh PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(velmora_ssh PUBLIC PkgConfig::LIBSSH Threads::Threads)

add_library(velmora_ssh_module MODULE src/device/ssh/ssh_module_entry.cpp)
target_link_libraries(velmora_ssh_module PRIVATE velmora_ssh)
set_target_properties(velmora_ssh_module PROPERTIES
  PREFIX "" OUTPUT_NAME velmora-ssh LIBRARY_OUTPUT_DIRECTORY "$<TARGET_FILE_DIR:velmora>")

set_target_properties(velmora PROPERTIES ENABLE_EXPORTS ON)
target_sources(velmora PRIVATE $<TARGET_OBJECTS:velmora_device>)
add_dependencies(velmora velmora_ssh_module)

# The binary looks beside itself (the build tree), then where the modules are installed,
# relative to its own folder so that an installed tree may be moved. They sit a level below
# lib/velmora: a shared object right under lib/NAME is taken by the Debian packager for a
# library of the linker's, and given ldconfig calls that a plugin has no use for.
set(velmora_module_dir "${CMAKE_INSTALL_LIBDIR}/velmora/modules")
file(RELATIVE_PATH module_folder "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_PREFIX}/${velmora_module_dir}")
target_compile_definitions(velmora_cli PRIVATE
  VELMORA_SSH_MODULE_NAME="velmora-ssh.so"
  VELMORA_MODULE_FOLDER="${module_folder}")
