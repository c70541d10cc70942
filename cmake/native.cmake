# Native Linux build: the chart against our Win32 stand-in, with the tests,
# benchmarks and tools.
find_package(Threads REQUIRED)
find_package(PNG REQUIRED)

file(GLOB STANDIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/standin/*.cpp)
add_library(win32standin STATIC ${STANDIN_SOURCES})
target_include_directories(win32standin PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(win32standin PUBLIC Threads::Threads PNG::PNG ZLIB::ZLIB)

add_library(velmora_chart STATIC ${CHART_SOURCES})
target_include_directories(velmora_chart PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(velmora_chart PUBLIC win32standin)

# Fuzzing builds (clang, libFuzzer) make only the fuzz targets.
option(VELMORA_FUZZ "Build the libFuzzer targets instead of the tests" OFF)
if(VELMORA_FUZZ)
    add_subdirectory(tests/fuzz)
    return()
endif()

enable_testing()
add_subdirectory(tests)
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/CMakeLists.txt)
    add_subdirectory(bench)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
    add_subdirectory(tools)
endif()
