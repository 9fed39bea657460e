# The USB device, a module of its own as the SSH device is (cmake/ssh_module.cmake), so that
# only a usb:// device loads libusbmuxd. It runs the SSH session over the tunnel usbmuxd
# opens, so it carries the SSH code too; the two modules are never loaded by one run.
list(TRANSFORM velmora_usb_sources PREPEND "${CMAKE_SOURCE_DIR}/src/device/usb/"
     OUTPUT_VARIABLE usb_sources)
add_library(velmora_usb STATIC ${usb_sources})
set_target_properties(velmora_usb PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(velmora_usb PUBLIC velmora_ssh PkgConfig::USBMUXD PkgConfig::PLIST)

add_library(velmora_usb_module MODULE src/device/usb/usb_module_entry.cpp)
target_link_libraries(velmora_usb_module PRIVATE velmora_usb)
set_target_properties(velmora_usb_module PROPERTIES
  PREFIX "" OUTPUT_NAME velmora-usb LIBRARY_OUTPUT_DIRECTORY "$<TARGET_FILE_DIR:velmora>")
add_dependencies(velmora velmora_usb_module)
target_compile_definitions(velmora_cli PRIVATE VELMORA_USB_MODULE_NAME="velmora-usb.so")
