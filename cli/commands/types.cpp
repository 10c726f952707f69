/*
 * Lists the device types that have a name, merging two sources: the built-in names and the
 * headers' aliases. RunTypes steps through the values with NextType, gathers the names of each and
 * writes those the pattern accepts. Rows are made as text or JSON from the same three pieces:
 * value, built-in name and alias range.
 */
#include "commands/context.h"

#include "fields/device_types.h"
#include "known_codes/field_aliases.h"
#include "output/hex_text.h"
#include "output/json_text.h"
#include "text/name_pattern.h"
#include "text/quoted.h"

#include <string>

namespace {

// The headers' names for one device type: a run of the alias table, which is in value order.
struct TypeNames {
    const FieldAlias* first;
    const FieldAlias* last;
};

// The first loop skips other fields and smaller values, the second takes the equal ones. For a
// type without aliases the first stops at a larger value or at the end, and the range is empty. It
// relies on the table's order: equal values that are not adjacent would be cut off.
TypeNames DeviceAliasesOf(std::uint32_t type)
{
    const FieldAlias* first = FieldAliases;
    const FieldAlias* end = FieldAliases + FieldAliasCount;
    while (first != end && (first->field != FieldKind::Device || first->value < type)) {
        ++first;
    }
    const FieldAlias* last = first;
    while (last != end && last->field == FieldKind::Device && last->value == type) {
        ++last;
    }
    return {first, last};
}

// The next device type after type that has a name of ours or of the headers; 0x10000 after
// the last.
std::uint32_t NextType(std::uint32_t type)
{
    std::uint32_t next = NextNamedDeviceType(static_cast<std::uint16_t>(type));
    // A result of 0, or one not above type, means there is no further built-in name. 0x10000 is
    // one past the largest 16-bit type, so any alias found below still lowers it.
    next = next == 0 || next <= type ? 0x10000 : next;
    for (std::size_t i = 0; i < FieldAliasCount; ++i) {
        const FieldAlias& alias = FieldAliases[i];
        // Keeps the smallest alias value above type: with type 0x22 and next 0x30, an alias for
        // 0x2A makes next 0x2A and one for 0x2C then changes nothing.
        if (alias.field == FieldKind::Device && alias.value > type && alias.value < next) {
            next = alias.value;
        }
    }
    return next;
}

bool TypeMatches(std::string_view pattern, std::string_view name, TypeNames aliases)
{
    // An empty pattern accepts every type. A type known only from the headers has an empty name,
    // which is not offered to the pattern.
    if (pattern.empty() || (!name.empty() && NamePatternMatches(pattern, name))) {
        return true;
    }
    for (const FieldAlias* alias = aliases.first; alias != aliases.last; ++alias) {
        if (NamePatternMatches(pattern, {alias->name, alias->length})) {
            return true;
        }
    }
    return false;
}

// Both lists are built in one pass, so the nth header belongs to the nth name, and a header
// repeats if it gives several names. A dash stands for a missing name or an empty list, so no
// column is blank.
std::string TextLine(std::uint32_t type, std::string_view name, TypeNames aliases)
{
    std::string names;
    std::string headers;
    for (const FieldAlias* alias = aliases.first; alias != aliases.last; ++alias) {
        names += std::string(alias == aliases.first ? "" : ",") + alias->name;
        headers += std::string(alias == aliases.first ? "" : ",") + alias->header;
    }
    return FieldHexText(type) + "\t" + (name.empty() ? "-" : std::string(name)) +
           "\tnames=" + (names.empty() ? "-" : names) + "\theaders=" + (headers.empty() ? "-" : headers) + "\n";
}

// The arrays run parallel as in TextLine, but a missing name is null and empty lists stay [].
std::string JsonLine(std::uint32_t type, std::string_view name, TypeNames aliases)
{
    std::string names;
    std::string headers;
    for (const FieldAlias* alias = aliases.first; alias != aliases.last; ++alias) {
        names += (alias == aliases.first ? "" : ",") + JsonString(alias->name);
        headers += (alias == aliases.first ? "" : ",") + JsonString(alias->header);
    }
    return R"({"device_type":)" + std::to_string(type) + R"(,"device_name":)" +
           (name.empty() ? "null" : JsonString(name)) + R"(,"names":[)" + names + R"(],"headers":[)" + headers + "]}\n";
}

}  // namespace

// The device types with a name, ours or the headers', each with every name the headers give
// it and the header of each.
void RunTypes(Context& context, const Words& patterns)
{
    const std::string_view pattern = patterns.empty() ? std::string_view{} : patterns.front();
    // Separates an empty word from no word, since both leave pattern empty and would otherwise
    // list every type.
    if (!patterns.empty() && pattern.empty()) {
        context.usageProblem = "takes a pattern that is not empty, or none for every type";
        return;
    }
    bool matched = false;
    // Each step is strictly larger than the last, so the walk ends, at the latest when NextType
    // gives 0x10000.
    for (std::uint32_t type = NextType(0); type <= DeviceTypeMask; type = NextType(type)) {
        const std::string_view name = DeviceTypeName(static_cast<std::uint16_t>(type));
        const TypeNames aliases = DeviceAliasesOf(type);
        if (TypeMatches(pattern, name, aliases)) {
            WriteOutput(context.streams,
                        HasOption(context, JsonOption) ? JsonLine(type, name, aliases) : TextLine(type, name, aliases));
            matched = true;
        }
    }
    if (!matched) {
        Refuse(context, "no device type name matches " + Quoted(pattern));
    }
}
