/* Read before every unit of a sample driver: what Microsoft's compiler and the kit's
   annotation headers give that GCC, clang and mingw-w64 do not. */
#ifndef KMDF_FIRST_H
#define KMDF_FIRST_H

#include <sal.h>

#include <driverspecs.h>

/* The annotations mingw-w64 has not; they mean nothing to the code. */
#ifndef _Dispatch_type_
#define _Dispatch_type_(x)
#endif
#ifndef _IRQL_limited_to_
#define _IRQL_limited_to_(x)
#endif
#ifndef _IRQL_saves_global_
#define _IRQL_saves_global_(kind, param)
#endif
#ifndef _IRQL_restores_global_
#define _IRQL_restores_global_(kind, param)
#endif
#ifndef _Pre_null_
#define _Pre_null_
#endif

/* Microsoft's __FUNCTION__ is a string literal, which debug prints concatenate. */
#define __FUNCTION__ ""

/* GCC has no __pragma; the samples' are warning controls. */
#if !defined(__clang__) && !defined(__pragma)
#define __pragma(x)
#endif

#endif
