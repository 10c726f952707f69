# The ARM64 disassembler as the target capstone_decoder: Debian's libcapstone-dev natively;
# for mingw-w64, which Debian packages no Capstone for, Capstone built from the same
# version's Debian source package (cmake/debian-source.cmake fetches it into the build
# folder) with ARM64 alone compiled in. The native library has every architecture, so
# cs_support says which a build has.
if(TARGET capstone_decoder)
    return()
endif()
# Natively, and in a Windows environment that packages Capstone (not tried here): the package.
if(NOT CMAKE_CROSSCOMPILING)
    # Not pkg-config's flags: they name include/capstone, whose arm.h, x86.h and platform.h
    # would then stand in for any header of those names.
    find_path(CAPSTONE_INCLUDE_DIR capstone/capstone.h)
    find_library(CAPSTONE_LIBRARY capstone)
    if(NOT CAPSTONE_INCLUDE_DIR OR NOT CAPSTONE_LIBRARY)
        message(FATAL_ERROR "Capstone not found: run tools/install-deps")
    endif()
    # Capstone 5 renamed ARM64 to AArch64 and reports its aliases differently.
    file(STRINGS ${CAPSTONE_INCLUDE_DIR}/capstone/capstone.h major REGEX "^#define CS_API_MAJOR ")
    if(NOT major MATCHES " 4$")
        message(FATAL_ERROR "Capstone 4 is needed; ${CAPSTONE_INCLUDE_DIR}/capstone/capstone.h has ${major}")
    endif()
    add_library(capstone_decoder INTERFACE)
    target_include_directories(capstone_decoder SYSTEM INTERFACE ${CAPSTONE_INCLUDE_DIR})
    target_link_libraries(capstone_decoder INTERFACE ${CAPSTONE_LIBRARY})
    return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/debian-source.cmake)
debian_installed_source_version(libcapstone-dev capstone_version)
debian_source(CAPSTONE_SOURCE_DIR NAME Capstone PACKAGE capstone VERSION ${capstone_version} FILE cs.c)
# The engine and arch/AArch64, with the definitions of Capstone's own CMakeLists.txt for a
# static library of that one architecture and the C library's malloc.
set(capstone_sources cs.c MCInst.c MCInstrDesc.c MCRegisterInfo.c SStream.c utils.c
    arch/AArch64/AArch64BaseInfo.c arch/AArch64/AArch64Disassembler.c arch/AArch64/AArch64InstPrinter.c
    arch/AArch64/AArch64Mapping.c arch/AArch64/AArch64Module.c)
list(TRANSFORM capstone_sources PREPEND ${CAPSTONE_SOURCE_DIR}/)
add_library(capstone_decoder STATIC ${capstone_sources})
set_target_properties(capstone_decoder PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_include_directories(capstone_decoder SYSTEM PUBLIC ${CAPSTONE_SOURCE_DIR}/include)
target_compile_definitions(capstone_decoder PRIVATE
    CAPSTONE_ARM64_SUPPORT CAPSTONE_HAS_ARM64 CAPSTONE_USE_SYS_DYN_MEM)
