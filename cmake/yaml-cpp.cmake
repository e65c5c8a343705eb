# yaml-cpp for the Windows build: compiled from Debian's yaml-cpp source package, which scripts/setup unpacks into
# third_party/yaml-cpp. Defines the static library `yaml-cpp`.
set(YAML_CPP_DIR "${CMAKE_SOURCE_DIR}/third_party/yaml-cpp" CACHE PATH "yaml-cpp sources (scripts/setup fetches them)")
if(NOT EXISTS "${YAML_CPP_DIR}/src/parser.cpp")
  message(FATAL_ERROR "yaml-cpp not found in ${YAML_CPP_DIR}: run scripts/setup, or pass -DYAML_CPP_DIR=/path/to/yaml-cpp")
endif()

# The library itself: no contrib graph builder, no tools, no tests.
file(GLOB YAML_CPP_SOURCES ${YAML_CPP_DIR}/src/*.cpp)
add_library(yaml-cpp STATIC ${YAML_CPP_SOURCES})
target_include_directories(yaml-cpp SYSTEM PUBLIC ${YAML_CPP_DIR}/include)
target_compile_options(yaml-cpp PRIVATE -w)
