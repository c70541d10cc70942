# Windows build of the product DLL with MinGW-w64: a fully static runtime, so
# the DLL imports nothing but system DLLs.
add_library(VelmoraDLL_MT4 SHARED ${CHART_SOURCES})
set_target_properties(VelmoraDLL_MT4 PROPERTIES PREFIX "" OUTPUT_NAME VelmoraDLL_MT4)
target_include_directories(VelmoraDLL_MT4 PRIVATE ${CMAKE_SOURCE_DIR})
target_link_options(VelmoraDLL_MT4 PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(VelmoraDLL_MT4 PRIVATE user32 gdi32 kernel32)
