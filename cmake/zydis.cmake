# The instruction decoder as the target zydis_decoder: Debian's libzydis-dev natively; for
# mingw-w64, which Debian packages no Zydis for, its decoder built from the same Debian
# version's source package (cmake/zydis-from-debian.cmake fetches it into the build folder).
if(TARGET zydis_decoder)
    return()
endif()
if(NOT MINGW)
    find_package(Zydis 4.0 REQUIRED CONFIG)
    add_library(zydis_decoder INTERFACE)
    target_link_libraries(zydis_decoder INTERFACE Zydis::Zydis)
    return()
endif()
message(WARNING "Zydis for mingw-w64 is not built yet: the scanner links no decoder")
add_library(zydis_decoder INTERFACE)
