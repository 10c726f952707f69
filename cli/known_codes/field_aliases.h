// The names the public headers give a control code's fields, from field_aliases.inc.
#pragma once

#include <cstddef>
#include <cstdint>

enum class FieldKind { Device, Method, Access };

struct FieldAlias {
    FieldKind field;
    const char* name;
    std::size_t length;
    std::uint32_t value;
    const char* header;
};

// By field in FieldKind's order, then value, then name.
extern const FieldAlias FieldAliases[];
extern const std::size_t FieldAliasCount;

// No name is longer, its terminator not counted.
constexpr std::size_t FieldAliasNameCapacity = 64;
