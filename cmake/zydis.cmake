# The instruction decoder as the target zydis_decoder: Debian's libzydis-dev natively; for
# mingw-w64, which Debian packages no Zydis for, its decoder built from the same version's
# Debian source package (cmake/debian-source.cmake fetches it into the build folder).
# Only the decoder: the encoder and formatter are left out of the headers in both builds,
# so that code using them fails in the native build as it would in the Windows ones.
if(TARGET zydis_decoder)
    return()
endif()
# Natively, and in a Windows environment that packages Zydis (not tried here): the package.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(Zydis 4.0 REQUIRED CONFIG)
    add_library(zydis_decoder INTERFACE)
    target_link_libraries(zydis_decoder INTERFACE Zydis::Zydis)
    target_compile_definitions(zydis_decoder INTERFACE ZYDIS_DISABLE_ENCODER ZYDIS_DISABLE_FORMATTER)
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/debian-source.cmake)
debian_installed_source_version(libzydis-dev zydis_version)
debian_installed_source_version(libzycore-dev zycore_version)
debian_source(ZYDIS_SOURCE_DIR NAME Zydis PACKAGE zydis VERSION ${zydis_version} FILE src/Decoder.c)
# Debian's source package carries no Zycore sources; the decoder needs only Zycore's headers,
# from the installed libzycore-dev, in a folder of their own: /usr/include itself would
# shadow mingw-w64's headers.
set(ZYCORE_INCLUDE_DIR ${CMAKE_BINARY_DIR}/zydis-debian/zycore-include)
if(NOT EXISTS ${ZYCORE_INCLUDE_DIR}/Zycore/Zycore.h)
    message(STATUS "Zydis for mingw-w64: Zycore's headers from libzycore-dev ${zycore_version}")
    file(COPY /usr/include/Zycore DESTINATION ${ZYCORE_INCLUDE_DIR})
endif()

set(zydis_sources Decoder DecoderData MetaInfo Mnemonic Register Segment SharedData Utils Zydis)
list(TRANSFORM zydis_sources PREPEND ${ZYDIS_SOURCE_DIR}/src/)
list(TRANSFORM zydis_sources APPEND .c)
add_library(zydis_decoder STATIC ${zydis_sources})
set_target_properties(zydis_decoder PROPERTIES C_STANDARD 11 C_EXTENSIONS OFF)
target_include_directories(zydis_decoder SYSTEM PUBLIC ${ZYDIS_SOURCE_DIR}/include ${ZYCORE_INCLUDE_DIR})
target_include_directories(zydis_decoder PRIVATE ${ZYDIS_SOURCE_DIR}/src)
target_compile_definitions(zydis_decoder PUBLIC
    ZYDIS_STATIC_BUILD ZYCORE_STATIC_BUILD ZYDIS_DISABLE_ENCODER ZYDIS_DISABLE_FORMATTER)
