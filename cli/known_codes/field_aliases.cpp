#include "field_aliases.h"

#include <iterator>
#include <string_view>
#include <tuple>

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
    return std::tuple(alias.field, alias.value, std::string_view(alias.name, alias.length));
}

constexpr bool InStatedOrder()
{
    for (std::size_t i = 1; i < std::size(FieldAliases); ++i) {
        if (!(OrderOf(FieldAliases[i - 1]) < OrderOf(FieldAliases[i]))) {
            return false;
        }
    }
    return true;
}

constexpr bool NamesFit()
{
    for (const FieldAlias& alias : FieldAliases) {
        if (alias.length > FieldAliasNameCapacity) {
            return false;
        }
    }
    return true;
}

static_assert(InStatedOrder(), "field_aliases.inc is sorted by field, then value, then name, each once");
static_assert(NamesFit(), "every alias fits FieldAliasNameCapacity");

}  // namespace
