/*
 * Checks a security descriptor string in SDDL form and puts its access list into words.
 * DescribeSddl walks the text once from left to right: a view called rest shrinks as each
 * component's reader takes its part off the front, and the pieces land in an SddlDescription. The
 * readers share one Reading, return false at the first problem and leave its message and offset
 * there, so each caller only passes the false on. SddlSummary then works from the finished
 * description alone and doesn't see the text again.
 */
#include "security/sddl.h"

#include "code_text/number_text.h"
#include "output/hex_text.h"
#include "text/ascii.h"
#include "text/quoted.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

// Access mask bits, from winnt.h.
constexpr std::uint32_t GenericAll = 0x10000000;
constexpr std::uint32_t GenericRead = 0x80000000;
constexpr std::uint32_t GenericWrite = 0x40000000;
constexpr std::uint32_t GenericExecute = 0x20000000;
constexpr std::uint32_t FileAllAccess = 0x001F01FF;
constexpr std::uint32_t FileGenericRead = 0x00120089;
constexpr std::uint32_t FileGenericWrite = 0x00120116;
constexpr std::uint32_t FileGenericExecute = 0x001200A0;

// Two codes may have the same mask, as KR and KX do, so the table is read only from code to mask
// and not back.
struct RightCode {
    std::string_view code;
    std::uint32_t mask;
};

// The rights of Microsoft's "ACE Strings", with the values of winnt.h (KEY_*: without
// SYNCHRONIZE, as winnt.h takes it off) and of iads.h for the directory-service rights.
constexpr RightCode RightCodes[] = {
    {"GA", GenericAll},    {"GR", GenericRead},     {"GW", GenericWrite},     {"GX", GenericExecute},
    {"RC", 0x00020000},    {"SD", 0x00010000},      {"WD", 0x00040000},       {"WO", 0x00080000},
    {"FA", FileAllAccess}, {"FR", FileGenericRead}, {"FW", FileGenericWrite}, {"FX", FileGenericExecute},
    {"KA", 0x000F003F},    {"KR", 0x00020019},      {"KW", 0x00020006},       {"KX", 0x00020019},
    {"CC", 0x00000001},    {"DC", 0x00000002},      {"LC", 0x00000004},       {"SW", 0x00000008},
    {"RP", 0x00000010},    {"WP", 0x00000020},      {"DT", 0x00000040},       {"LO", 0x00000080},
    {"CR", 0x00000100},    {"NW", 0x00000001},      {"NR", 0x00000002},       {"NX", 0x00000004},
};

// The order of the rows is the order of the words in a summary.
struct RightWord {
    std::string_view word;
    std::uint32_t generic;
    std::uint32_t file;
};

// A device object's generic rights map to the file ones, as every file object's do: a mask
// grants a word by either form.
constexpr RightWord RightWords[] = {
    {"read", GenericRead, FileGenericRead},
    {"write", GenericWrite, FileGenericWrite},
    {"execute", GenericExecute, FileGenericExecute},
};

struct SidAlias {
    std::string_view code;
    std::string_view name;
};

// The aliases of Microsoft's "SID Strings" that stand for one SID on every machine.
constexpr SidAlias SidAliases[] = {
    {"AA", "Access Control Assistance Operators"},
    {"AC", "All Application Packages"},
    {"AN", "Anonymous"},
    {"AO", "Account Operators"},
    {"AS", "Authentication Authority Asserted Identity"},
    {"AU", "Authenticated Users"},
    {"BA", "Administrators"},
    {"BG", "Guests"},
    {"BO", "Backup Operators"},
    {"BU", "Users"},
    {"CD", "Certificate Service DCOM Access"},
    {"CG", "Creator Group"},
    {"CO", "Creator Owner"},
    {"CY", "Cryptographic Operators"},
    {"ED", "Enterprise Domain Controllers"},
    {"ER", "Event Log Readers"},
    {"ES", "RDS Endpoint Servers"},
    {"HA", "Hyper-V Administrators"},
    {"HI", "High Mandatory Level"},
    {"IS", "IIS_IUSRS"},
    {"IU", "Interactive"},
    {"LS", "Local Service"},
    {"LU", "Performance Log Users"},
    {"LW", "Low Mandatory Level"},
    {"ME", "Medium Mandatory Level"},
    {"MP", "Medium Plus Mandatory Level"},
    {"MU", "Performance Monitor Users"},
    {"NO", "Network Configuration Operators"},
    {"NS", "Network Service"},
    {"NU", "Network"},
    {"OW", "Owner Rights"},
    {"PO", "Print Operators"},
    {"PS", "Principal Self"},
    {"PU", "Power Users"},
    {"RA", "RDS Remote Access Servers"},
    {"RC", "Restricted Code"},
    {"RD", "Remote Desktop Users"},
    {"RE", "Replicator"},
    {"RM", "RDS Management Servers"},
    {"RU", "Pre-Windows 2000 Compatible Access"},
    {"SI", "System Mandatory Level"},
    {"SO", "Server Operators"},
    {"SS", "Service Asserted Identity"},
    {"SU", "Service"},
    {"SY", "LocalSystem"},
    {"UD", "User-Mode Drivers"},
    {"WD", "Everyone"},
    {"WR", "Write Restricted Code"},
};

// The aliases whose SID is relative to the machine's domain (or its forest's root): which
// account they name is known only there, so they stay as written.
constexpr std::string_view DomainAliases[] = {"AP", "CA", "CN", "DA", "DC", "DD", "DG", "DU", "EA",
                                              "EK", "KA", "LA", "LG", "PA", "RO", "RS", "SA"};

struct AceType {
    std::string_view code;
    bool takesObjectTypes;  // the object ACEs, which alone have room for the two GUIDs
};

constexpr AceType AceTypes[] = {
    {"A", false},  {"D", false},  {"OA", true},  {"OD", true},  {"AU", false}, {"AL", false},
    {"OU", true},  {"OL", true},  {"ML", false}, {"XA", false}, {"XD", false}, {"RA", false},
    {"SP", false}, {"XU", false}, {"ZA", true},  {"TL", false}, {"FL", false},
};

constexpr std::string_view AceFlags[] = {"CI", "OI", "NP", "IO", "ID", "SA", "FA", "TP", "CR"};

// ReadAclFlags matches these as prefixes. None begins another, so their order doesn't matter; a
// new flag that begins another would make it matter.
constexpr std::string_view AclFlags[] = {"NO_ACCESS_CONTROL", "P", "AI", "AR"};

constexpr std::string_view NullAcl = "NO_ACCESS_CONTROL";
// Type, flags, rights, object type, inherited object type and trustee.
constexpr std::size_t AceFieldCount = 6;
constexpr std::size_t MaximumSubAuthorities = 15;  // SID_MAX_SUB_AUTHORITIES
constexpr std::uint64_t Maximum32Bits = 0xFFFFFFFF;

// The match is exact, including case. A piece cut short at the end of a field, such as a single
// letter, matches nothing and so is refused by the callers. The result points into the table, or
// is null.
template <typename Entry, std::size_t Count> const Entry* FindCode(const Entry (&table)[Count], std::string_view code)
{
    const auto* found =
        std::find_if(std::begin(table), std::end(table), [code](const Entry& entry) { return entry.code == code; });
    return found == std::end(table) ? nullptr : found;
}

template <std::size_t Count> bool Contains(const std::string_view (&table)[Count], std::string_view code)
{
    return std::find(std::begin(table), std::end(table), code) != std::end(table);
}

// The text being read, for the offsets of errors: every piece read is a view into it.
struct Reading {
    std::string_view whole;
    std::string error;
};

// Returns false so that a reader can record the problem and return in one statement. The argument
// at must be a view into whole, even when empty, because the offset is the distance between their
// pointers: in "D:(A;;GA;;;)" the empty trustee still lies at offset 11.
bool Fail(Reading& reading, std::string_view at, const std::string& what)
{
    reading.error = what + " at offset " + std::to_string(at.data() - reading.whole.data());
    return false;
}

// The colon is what makes a letter a tag: the D of "DA" is none. The caller ensures that at is
// inside the text.
bool IsComponentTagAt(std::string_view text, std::size_t at)
{
    const char tag = text[at];
    return at + 1 < text.size() && text[at + 1] == ':' && (tag == 'O' || tag == 'G' || tag == 'D' || tag == 'S');
}

// An owner's or a group's SID has no colon, so the next component starts at the next tag.
std::size_t NextComponentAt(std::string_view text)
{
    // For "BAG:SY" this stops at 2, where "G:" begins, and leaves "BA" as the SID. Without a
    // further tag it returns the whole length.
    std::size_t at = 0;
    while (at < text.size() && !IsComponentTagAt(text, at)) {
        ++at;
    }
    return at;
}

// The flags run up to the first ACE, the next component or the end: 3 for "PAI(A;;GA;;;SY)", and 0
// where an ACE follows the colon directly.
std::size_t AclFlagsLength(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && text[at] != '(' && !IsComponentTagAt(text, at)) {
        ++at;
    }
    return at;
}

// Decimal in 32 bits, or 0x and at most 12 hexadecimal digits for all 48: the two forms
// Microsoft's "SID Components" writes.
bool IsIdentifierAuthority(std::string_view authority)
{
    std::uint64_t value = 0;
    if (authority.substr(0, 2) == "0x" || authority.substr(0, 2) == "0X") {
        // 14 characters are the prefix and 12 digits, so the length alone keeps the value within
        // 48 bits. The value itself isn't needed.
        return authority.size() <= 14 && ReadDigits(authority.substr(2), 16, value);
    }
    return ReadDigits(authority, 10, value) && value <= Maximum32Bits;
}

// S-1-, the identifier authority, and up to 15 subauthorities of 32 bits each.
bool IsSidString(std::string_view sid)
{
    if (sid.substr(0, 4) != "S-1-") {
        return false;
    }
    sid.remove_prefix(4);
    // Without a dash, find gives npos, substr takes all that is left as the authority, and the
    // loop below doesn't run: a SID may have no subauthority.
    std::size_t dash = sid.find('-');
    if (!IsIdentifierAuthority(sid.substr(0, dash))) {
        return false;
    }
    // In "S-1-5-32-544" the authority is 5, and the loop reads 32 with count 1 and 544 with count
    // 2. A sixteenth subauthority fails on its count before its digits are read.
    for (std::size_t count = 1; dash != std::string_view::npos; ++count) {
        const std::size_t start = dash + 1;
        dash = sid.find('-', start);
        std::uint64_t value = 0;
        // For the last subauthority dash is npos, and the huge length that results is cut by
        // substr to what is left.
        if (count > MaximumSubAuthorities || !ReadDigits(sid.substr(start, dash - start), 10, value) ||
            value > Maximum32Bits) {
            return false;
        }
    }
    return true;
}

// name: the words for a well-known alias; a domain-relative alias or a SID string as written.
bool ReadSid(Reading& reading, std::string_view sid, std::string_view role, std::string& name)
{
    if (sid.empty()) {
        // This is reached by an owner or group tag with nothing after it, or by an ACE whose last
        // field is empty. The role is there only for the message.
        return Fail(reading, sid, "no " + std::string(role));
    }
    // No alias contains a dash, so a text that starts like a SID string is judged as one and isn't
    // looked up in the tables.
    if (sid.substr(0, 2) == "S-") {
        if (!IsSidString(sid)) {
            return Fail(reading, sid, "malformed SID " + Quoted(sid));
        }
        name = sid;
        return true;
    }
    if (const SidAlias* alias = FindCode(SidAliases, sid)) {
        name = alias->name;
        return true;
    }
    if (!Contains(DomainAliases, sid)) {
        return Fail(reading, sid, "unknown SID alias " + Quoted(sid));
    }
    name = sid;
    return true;
}

// 8-4-4-4-12 hexadecimal digits, without braces.
bool IsGuid(std::string_view guid)
{
    // The fixed length comes first, so that the loop needs only to know where the four dashes
    // belong.
    if (guid.size() != 36) {
        return false;
    }
    for (std::size_t at = 0; at < guid.size(); ++at) {
        const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
        if (dash ? guid[at] != '-' : HexDigitValue(guid[at]) < 0) {
            return false;
        }
    }
    return true;
}

// Writes mask only on success.
bool ReadRightsNumber(Reading& reading, std::string_view rights, std::uint32_t& mask)
{
    // A single "0" is too short for this test and the next, and is read as decimal zero. "0x10"
    // gives 16, and "010" is refused.
    const bool hexadecimal = rights.size() > 1 && rights[0] == '0' && (rights[1] == 'x' || rights[1] == 'X');
    // A leading 0 makes the number octal to strtoul and decimal to a person, and Microsoft does
    // not say which Windows takes: refused rather than guessed.
    if (!hexadecimal && rights.size() > 1 && rights[0] == '0') {
        return Fail(reading, rights, "rights " + Quoted(rights) + " with a leading 0");
    }
    std::uint64_t value = 0;
    if (!ReadDigits(hexadecimal ? rights.substr(2) : rights, hexadecimal ? 16 : 10, value)) {
        return Fail(reading, rights, "rights " + Quoted(rights) + " are not a number");
    }
    if (value > Maximum32Bits) {
        return Fail(reading, rights, "rights " + Quoted(rights) + " beyond 32 bits");
    }
    mask = static_cast<std::uint32_t>(value);
    return true;
}

// The first character decides the form: a digit starts a number, and anything else is read as
// two-letter codes, none of which begins with a digit.
bool ReadRights(Reading& reading, std::string_view rights, std::uint32_t& mask)
{
    if (rights.empty()) {
        return Fail(reading, rights, "no rights");
    }
    if (rights[0] >= '0' && rights[0] <= '9') {
        return ReadRightsNumber(reading, rights, mask);
    }
    // The codes add up, so the mask must start empty: "GRGW" gives 0x80000000 | 0x40000000 =
    // 0xC0000000. An odd last letter is looked up alone and refused.
    mask = 0;
    for (std::size_t at = 0; at < rights.size(); at += 2) {
        const std::string_view code = rights.substr(at, 2);
        const RightCode* right = FindCode(RightCodes, code);
        if (right == nullptr) {
            return Fail(reading, code, "unknown right " + Quoted(code));
        }
        mask |= right->mask;
    }
    return true;
}

// An empty field is valid and means no flags. The flags are only checked here; ReadAce keeps them
// as written.
bool ReadAceFlags(Reading& reading, std::string_view flags)
{
    for (std::size_t at = 0; at < flags.size(); at += 2) {
        const std::string_view flag = flags.substr(at, 2);
        if (!Contains(AceFlags, flag)) {
            return Fail(reading, flag, "unknown ACE flag " + Quoted(flag));
        }
    }
    return true;
}

// Both GUID fields may be empty, in an object ACE too. A GUID is checked for its form but doesn't
// reach the entry.
bool ReadObjectType(Reading& reading, std::string_view guid, const AceType& type)
{
    if (guid.empty()) {
        return true;
    }
    if (!type.takesObjectTypes) {
        return Fail(reading, guid, "GUID in a non-object ACE (" + Quoted(type.code) + ")");
    }
    // Fail runs only for a malformed GUID, and its false becomes the result.
    return IsGuid(guid) || Fail(reading, guid, "malformed GUID " + Quoted(guid));
}

// EntrySummary compares against these two words, so they must change together. Other types keep
// their code, which the summary shows in parentheses.
std::string TypeWord(std::string_view type)
{
    if (type == "A") {
        return "allow";
    }
    if (type == "D") {
        return "deny";
    }
    return std::string(type);
}

// Words that left out a bit of the mask would say less than it grants: then the mask says it.
std::string RightsWords(std::uint32_t mask)
{
    if (mask == 0) {
        return "none";
    }
    std::string words;
    std::uint32_t covered = 0;
    // One generic bit is enough for "all", but the file form needs each of its bits. Either form
    // then covers the narrower rights too, so that GA together with GR is still just "all".
    if ((mask & GenericAll) != 0 || (mask & FileAllAccess) == FileAllAccess) {
        words = "all";
        covered = GenericAll | FileAllAccess | GenericRead | GenericWrite | GenericExecute;
    } else {
        for (const RightWord& right : RightWords) {
            // The file masks share bits: read 0x00120089 and write 0x00120116 have 0x00120000 in
            // common. Hence the whole file mask must be present; a test for some overlap would
            // call a read-only mask writable.
            if ((mask & right.generic) != 0 || (mask & right.file) == right.file) {
                words += words.empty() ? "" : ", ";
                words += right.word;
                covered |= right.generic | right.file;
            }
        }
    }
    // 0x0012019F becomes "read, write". 0x00130089 holds read, but 0x00010000 is left over, so the
    // number is shown instead. A mask that matched no word has bits left over too, so the result
    // isn't empty.
    return (mask & ~covered) == 0 ? words : CodeHexText(mask);
}

// ace: the whole "(...)", whose fields have no parentheses.
bool ReadAce(Reading& reading, std::string_view ace, SddlEntry& entry)
{
    // ReadAcl passes at least "()", so there are two characters to take off.
    const std::string_view inside = ace.substr(1, ace.size() - 2);
    // Fields are counted by their separators, so empty ones count and "()" has one field.
    const auto fieldCount = static_cast<std::size_t>(std::count(inside.begin(), inside.end(), ';')) + 1;
    if (fieldCount != AceFieldCount) {
        return Fail(reading, ace,
                    "ACE with " + std::to_string(fieldCount) + (fieldCount == 1 ? " field" : " fields") + ", not 6");
    }
    std::array<std::string_view, AceFieldCount> fields;
    std::size_t start = 0;
    // The count above guarantees five semicolons, which keeps start within the text. With fewer,
    // start would pass the end and substr would throw. The last field has no semicolon after it
    // and ends with the text.
    for (std::string_view& field : fields) {
        const std::size_t end = std::min(inside.find(';', start), inside.size());
        field = inside.substr(start, end - start);
        start = end + 1;
    }
    const auto& [type, flags, rights, objectType, inheritedObjectType, trustee] = fields;
    const AceType* aceType = FindCode(AceTypes, type);
    if (aceType == nullptr) {
        return Fail(reading, type,
                    type.empty() ? std::string("ACE without a type") : "unknown ACE type " + Quoted(type));
    }
    // The checks run in the order of the fields and stop at the first failure, so the message
    // names the leftmost problem. On the way they fill the entry's mask and trustee name; after a
    // failure the caller drops the half-filled entry.
    if (!ReadAceFlags(reading, flags) || !ReadRights(reading, rights, entry.mask) ||
        !ReadObjectType(reading, objectType, *aceType) || !ReadObjectType(reading, inheritedObjectType, *aceType) ||
        !ReadSid(reading, trustee, "trustee", entry.trusteeName)) {
        return false;
    }
    entry.type = TypeWord(type);
    entry.flags = flags;
    entry.trustee = trustee;
    entry.rights = RightsWords(entry.mask);
    return true;
}

// Takes one known flag after another off the front: "PAI" is P, then AI. What is left when nothing
// matches goes into the message, where aclName tells the two lists apart.
bool ReadAclFlags(Reading& reading, std::string_view flags, const std::string& aclName)
{
    while (!flags.empty()) {
        const auto* flag = std::find_if(std::begin(AclFlags), std::end(AclFlags), [flags](std::string_view known) {
            return flags.substr(0, known.size()) == known;
        });
        if (flag == std::end(AclFlags)) {
            return Fail(reading, flags, "unknown " + aclName + " flag " + Quoted(flags));
        }
        flags.remove_prefix(flag->size());
    }
    return true;
}

// The flags and the ACEs of a D: or an S: component; rest starts after its colon and is left after it.
bool ReadAcl(Reading& reading, std::string_view& rest, const std::string& aclName, std::string& flags,
             std::vector<SddlEntry>& entries)
{
    const std::string_view written = rest.substr(0, AclFlagsLength(rest));
    if (!ReadAclFlags(reading, written, aclName)) {
        return false;
    }
    flags = written;
    rest.remove_prefix(written.size());
    while (!rest.empty() && rest.front() == '(') {
        // A null list is one that isn't there at all, so it can't hold entries. The test sits
        // inside the loop because the flag without any ACE is valid.
        if (flags.find(NullAcl) != std::string::npos) {
            return Fail(reading, rest, "an ACE in a null " + aclName);
        }
        // Starts after the opening parenthesis and stops at the next one of either kind, so that a
        // nested "(" is reported as such and not cut at the wrong ")".
        const std::size_t end = rest.find_first_of("()", 1);
        if (end == std::string_view::npos) {
            return Fail(reading, rest, "ACE without its closing \")\"");
        }
        if (rest[end] == '(') {
            return Fail(reading, rest.substr(end),
                        "\"(\" inside an ACE (conditional and resource ACEs are not supported)");
        }
        SddlEntry entry;
        if (!ReadAce(reading, rest.substr(0, end + 1), entry)) {
            return false;
        }
        entries.push_back(std::move(entry));
        // The loop ends at the first character that isn't "(". If that doesn't start a component,
        // ReadComponents reports it.
        rest.remove_prefix(end + 1);
    }
    return true;
}

// ReadSid serves only as the check here: the words it finds are dropped, and the description gets
// the SID as written.
bool ReadOwnerOrGroup(Reading& reading, std::string_view& rest, std::string_view role, std::string& written)
{
    const std::string_view sid = rest.substr(0, NextComponentAt(rest));
    std::string name;
    if (!ReadSid(reading, sid, role, name)) {
        return false;
    }
    written = sid;
    rest.remove_prefix(sid.size());
    return true;
}

// The caller has already found the tag to be one of the four, so the default case is S.
bool ReadComponent(Reading& reading, char tag, std::string_view& rest, SddlDescription& description)
{
    switch (tag) {
    case 'O':
        return ReadOwnerOrGroup(reading, rest, "owner", description.owner);
    case 'G':
        return ReadOwnerOrGroup(reading, rest, "group", description.group);
    case 'D':
        // Set even if no ACE follows: SddlSummary needs it to tell an empty DACL, which grants
        // nothing, from an absent one, which restricts nothing.
        description.hasDacl = true;
        return ReadAcl(reading, rest, "DACL", description.daclFlags, description.dacl);
    default:
        description.hasSacl = true;
        return ReadAcl(reading, rest, "SACL", description.saclFlags, description.sacl);
    }
}

// The components may come in any order, each once.
bool ReadComponents(Reading& reading, SddlDescription& description)
{
    std::string_view rest = reading.whole;
    // Whitespace is refused anywhere, before a component is read, so this message comes ahead of
    // any other problem in the text.
    const std::size_t blank = rest.find_first_of(" \t\r\n\v\f");
    if (blank != std::string_view::npos) {
        return Fail(reading, rest.substr(blank), "whitespace " + Quoted(rest.substr(blank, 1)));
    }
    std::string tagsRead;
    while (!rest.empty()) {
        if (!IsComponentTagAt(rest, 0)) {
            return Fail(reading, rest, "expected O:, G:, D: or S:, not " + Quoted(rest));
        }
        const char tag = rest.front();
        if (tagsRead.find(tag) != std::string::npos) {
            return Fail(reading, rest, "a second " + Quoted(rest.substr(0, 2)));
        }
        tagsRead += tag;
        // Removes the tag and its colon. Each round thus shortens rest by two characters or more,
        // even for an empty component, and the loop comes to an end.
        rest.remove_prefix(2);
        if (!ReadComponent(reading, tag, rest, description)) {
            return false;
        }
    }
    return true;
}

// Compares in steps of two because a plain search would also match across two flags: "CIOI"
// contains the letters IO in its middle, but its flags are CI and OI.
bool HasAceFlag(std::string_view flags, std::string_view flag)
{
    for (std::size_t at = 0; at + 2 <= flags.size(); at += 2) {
        if (flags.substr(at, 2) == flag) {
            return true;
        }
    }
    return false;
}

// Gives for example "Users: read", "Guests: write denied" or "Administrators: all (inherit only)".
// A type other than allow and deny comes first in the parentheses, as in "Everyone: read (AU)".
std::string EntrySummary(const SddlEntry& entry)
{
    std::string summary = entry.trusteeName + ": " + entry.rights;
    if (entry.type == "deny") {
        summary += " denied";
    }
    std::string notes = entry.type == "allow" || entry.type == "deny" ? "" : entry.type;
    // An inherit-only entry is for the children; the object itself it leaves alone.
    if (HasAceFlag(entry.flags, "IO")) {
        notes += notes.empty() ? "inherit only" : ", inherit only";
    }
    return notes.empty() ? summary : summary + " (" + notes + ")";
}

}  // namespace

// Either valid is set and the whole text was read, or error is set and the other members are back
// at their defaults.
SddlDescription DescribeSddl(std::string_view sddl)
{
    SddlDescription description;
    if (sddl.empty()) {
        description.error = "empty SDDL";
        return description;
    }
    Reading reading{sddl, {}};
    if (!ReadComponents(reading, description)) {
        // Clears what was read before the problem, so that no caller shows half a descriptor. The
        // message is stored afterwards, as the reset would wipe it.
        description = {};
        description.error = std::move(reading.error);
        return description;
    }
    description.valid = true;
    return description;
}

// Only the DACL is put into words, as it decides who may open the object; owner, group and SACL
// are left to the description. The entries keep their order and are joined by semicolons.
std::string SddlSummary(const SddlDescription& description)
{
    if (!description.valid) {
        return "invalid SDDL: " + description.error;
    }
    if (!description.hasDacl) {
        return "anyone: all (no DACL)";
    }
    // Must come before the test for an empty list: a null DACL has no entries either, but it lets
    // everyone in where an empty one lets nobody in.
    if (description.daclFlags.find(NullAcl) != std::string::npos) {
        return "anyone: all (null DACL)";
    }
    if (description.dacl.empty()) {
        return "no access for anyone";
    }
    std::string summary;
    for (const SddlEntry& entry : description.dacl) {
        summary += summary.empty() ? "" : "; ";
        summary += EntrySummary(entry);
    }
    return summary;
}
