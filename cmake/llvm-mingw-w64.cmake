# clang, lld and llvm-windres for MINGW_TRIPLET, against the mingw-w64 headers and libraries
# and the -posix cross GCC's libstdc++, set by the architecture's toolchain file.
set(CMAKE_SYSTEM_NAME Windows)

function(find_llvm_tool variable)
    find_program(${variable} NAMES ${ARGN})
    if(NOT ${variable})
        message(FATAL_ERROR "${ARGV1} not found: run tools/install-deps")
    endif()
endfunction()

find_llvm_tool(CMAKE_C_COMPILER clang)
find_llvm_tool(CMAKE_CXX_COMPILER clang++)
find_llvm_tool(CMAKE_RC_COMPILER llvm-windres llvm-windres-14)
find_llvm_tool(LLVM_LINKER ld.lld)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLET})

# clang 14 does not recognise Debian's name for the cross GCC's folder (12-posix), so it
# finds no libstdc++ there by itself.
file(GLOB MINGW_GCC_FOLDER /usr/lib/gcc/${MINGW_TRIPLET}/*-posix)
if(NOT MINGW_GCC_FOLDER)
    message(FATAL_ERROR "the -posix ${MINGW_TRIPLET} GCC is not installed: run tools/install-deps")
endif()
set(libstdcxx ${MINGW_GCC_FOLDER}/include/c++)
# Thread-local variables as GCC's libstdc++ keeps them (emulated): std::call_once hands the
# library its callable through two of them, which native TLS would leave it reading as null.
set(CMAKE_C_FLAGS_INIT "-femulated-tls")
set(CMAKE_CXX_FLAGS_INIT
    "-femulated-tls -isystem ${libstdcxx} -isystem ${libstdcxx}/${MINGW_TRIPLET} -isystem ${libstdcxx}/backward")
# On 32-bit x86, clang 14 passes a member function's result pointer in ECX and the object on
# the stack, where GCC passes the object in ECX: every call from clang's code into a member
# of libstdc++ that returns a class (std::string::substr, ostringstream::str) crashes. With
# the library's explicit instantiations turned off, clang instantiates those itself.
if(MINGW_TRIPLET MATCHES "^i686")
    string(PREPEND CMAKE_CXX_FLAGS_INIT "-isystem ${CMAKE_CURRENT_LIST_DIR}/libstdcxx-for-clang-i686 ")
endif()
# -B: GCC's own crtbegin.o and crtend.o, which register the unwind tables that exceptions
# need; without them clang takes mingw-w64's, and every throw ends the program. The -posix
# runtime needs winpthreads, which GCC's driver adds by itself and clang's does not.
set(linking "-fuse-ld=lld -B${MINGW_GCC_FOLDER} -L${MINGW_GCC_FOLDER} -lpthread")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${linking})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${linking})
# llvm-windres takes a script as the system code page unless told; the scripts are UTF-8.
set(CMAKE_RC_FLAGS_INIT "--codepage=65001 --target=${MINGW_TRIPLET}")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
