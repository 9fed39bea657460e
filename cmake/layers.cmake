# velmora_layer(NAME DEPS... [EXCLUDE FILES...]): a static library of every .cpp under src/NAME
# but the FILES named (relative to src/NAME, built elsewhere), or an interface library while
# the layer has headers only.
function(velmora_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" EXCLUDE)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp")
  foreach(excluded ${layer_EXCLUDE})
    list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/src/${name}/${excluded}")
  endforeach()
  set(target velmora_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC ${layer_UNPARSED_ARGUMENTS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${layer_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# velmora_tests(NAME DEPS...): one GoogleTest binary of every .cpp under tests/NAME.
function(velmora_tests name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    VELMORA_BUNDLE_DIR="${CMAKE_SOURCE_DIR}/resources"
    VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMORA_VERSION="${PROJECT_VERSION}"
    VELMORA_BINARY="$<TARGET_FILE:velmora>")
  if(name STREQUAL "cli" OR name STREQUAL "web" OR name STREQUAL "ssh" OR name STREQUAL "usb")
    add_dependencies(${name}_tests velmora)
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
