// Put before libstdc++'s own configuration for clang on 32-bit mingw-w64 (see
// cmake/llvm-mingw-w64.cmake): the library's templates are then instantiated by clang in
// every program, never called in the library, which GCC compiled with another convention
// for member functions that return a class.
#include_next <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0
