# Windows build of the product DLL with MinGW-w64: a fully static runtime, so
# the DLL imports nothing but system DLLs, and an export table given by a
# module definition file, so nothing of the runtime is exported.
option(VELMORA_PLAIN_EXPORTS "32-bit DLL: also export the six functions under their plain names" OFF)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(exportsDef ${CMAKE_SOURCE_DIR}/host/exports_i686.def)
    if(VELMORA_PLAIN_EXPORTS)
        # ld takes one module definition file: join the two (rewritten only when
        # the result changes, so the DLL is not relinked for nothing).
        set(plainNamesDef ${CMAKE_SOURCE_DIR}/host/exports_i686_plain_names.def)
        file(READ ${exportsDef} decoratedExports)
        file(READ ${plainNamesDef} plainExports)
        set(joinedDef ${CMAKE_BINARY_DIR}/VelmoraDLL_MT4_exports.def)
        file(GENERATE OUTPUT ${joinedDef} CONTENT "${decoratedExports}${plainExports}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exportsDef} ${plainNamesDef})
        set(exportsDef ${joinedDef})
    endif()
else()
    set(exportsDef ${CMAKE_SOURCE_DIR}/host/exports_x86_64.def)
endif()

add_library(VelmoraDLL_MT4 SHARED ${CHART_SOURCES})
set_target_properties(VelmoraDLL_MT4 PROPERTIES PREFIX "" OUTPUT_NAME VelmoraDLL_MT4 LINK_DEPENDS ${exportsDef})
target_include_directories(VelmoraDLL_MT4 PRIVATE ${CMAKE_SOURCE_DIR})
# --exclude-all-symbols keeps ld from exporting anything the .def file does not
# name (the static libgcc and winpthreads would otherwise add theirs).
# --no-insert-timestamp leaves the link time out of the PE headers, so the same
# sources always give the same bytes (the release archive relies on it).
target_link_options(VelmoraDLL_MT4 PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--exclude-all-symbols -Wl,--no-insert-timestamp
                    ${exportsDef})
target_link_libraries(VelmoraDLL_MT4 PRIVATE user32 gdi32 kernel32)

# The test host that loads the DLL of its own width under Wine; it links
# nothing of the chart and finds the exports at run time, as a terminal does.
add_executable(chart_host ${CMAKE_SOURCE_DIR}/tests/wine/chart_host.cpp)
target_link_options(chart_host PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(chart_host PRIVATE user32 gdi32 kernel32)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Each export is called through the stdcall probe, in assembly.
    target_sources(chart_host PRIVATE ${CMAKE_SOURCE_DIR}/tests/wine/stdcall_probe.cpp)
endif()
