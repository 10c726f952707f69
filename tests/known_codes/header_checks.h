/* What the generated sources of this folder check: each entry of the known codes, of the
   headers' device types and of the field aliases against the macro of the same name in the
   headers they include, where their unit's CHECKED_IN_ macro turns the check on. A wrong
   value fails the build. C, as the headers are: the driver kit's do not compile as C++. */
#pragma once

#include <stdint.h>

/* Some headers shift the Common bit into a signed int: the compiler folds it to the value
   DeviceIoControl takes, which ISO C does not count as a constant expression. */
#pragma GCC diagnostic ignored "-Wpedantic"

#define CHECK_HEADER_MACRO(name, value, text)                                                                          \
    _Static_assert((uint32_t)(name) == (value), text " differs from the table");

/* The name is passed on twice: as its header defines it, and as its own text for the message. */
#define KNOWN_CODE(name, code, header, unit) CHECKED_IN_##unit(name, code, #name)
#define HEADER_DEVICE_TYPE(name, value, header, unit) CHECKED_IN_##unit(name, value, #name)
#define FIELD_ALIAS(field, name, value, header, unit) CHECKED_IN_##unit(name, value, #name)
