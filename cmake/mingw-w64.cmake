# The mingw-w64 cross compilers for MINGW_TRIPLET, set by the architecture's toolchain file.
# The -posix thread model is required: GoogleTest and std::mutex need it.
set(CMAKE_SYSTEM_NAME Windows)

function(find_mingw_tool variable name)
    find_program(${variable} ${name})
    if(NOT ${variable})
        message(FATAL_ERROR "${name} not found: run tools/install-deps")
    endif()
endfunction()

find_mingw_tool(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
find_mingw_tool(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
find_mingw_tool(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
