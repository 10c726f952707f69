/*
 * Expands field_aliases.inc into a constant table of names for the values of the device, method
 * and access fields. Its order and the length of its names are checked while compiling, so a bad
 * entry stops the build.
 */
#include "field_aliases.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <tuple>

// The table's field names, pasted onto FIELD_KIND_ so that no header's macro of that name
// can stand in for them.
#define FIELD_KIND_DEVICE FieldKind::Device
#define FIELD_KIND_METHOD FieldKind::Method
#define FIELD_KIND_ACCESS FieldKind::Access

constexpr FieldAlias FieldAliases[] = {
#define FIELD_ALIAS(field, name, value, header, unit) {FIELD_KIND_##field, #name, sizeof #name - 1, value, header},
#include "field_aliases.inc"
#undef FIELD_ALIAS
};

const std::size_t FieldAliasCount = std::size(FieldAliases);

namespace {

constexpr auto OrderOf(const FieldAlias& alias)
{
    // A tuple compares its members from left to right, so the name decides only between entries of
    // the same field and value.
    return std::tuple(alias.field, alias.value, std::string_view(alias.name, alias.length));
}

constexpr bool InStatedOrder()
{
    for (std::size_t i = 1; i < std::size(FieldAliases); ++i) {
        // Strictly less, so an entry repeating the field, value and name of the one before fails
        // too, even under another header.
        if (!(OrderOf(FieldAliases[i - 1]) < OrderOf(FieldAliases[i]))) {
            return false;
        }
    }
    return true;
}

constexpr std::size_t LongestName()
{
    std::size_t longest = 0;
    for (const FieldAlias& alias : FieldAliases) {
        longest = std::max(longest, alias.length);
    }
    return longest;
}

static_assert(InStatedOrder(), "field_aliases.inc is sorted by field, then value, then name, each once");
static_assert(LongestName() <= FieldAliasNameCapacity, "every alias fits FieldAliasNameCapacity");

}  // namespace
