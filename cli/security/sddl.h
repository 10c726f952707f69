// A security descriptor in SDDL, as a driver gives one for its device object, read into its
// entries and into words. Strict: whatever Windows would refuse, or this reading could not
// describe exactly (a conditional ACE, say), is an error rather than a guess.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One access control entry of the DACL or of the SACL.
struct SddlEntry {
    std::string type;         // "allow", "deny", or the type as written for the others ("AU", "OA", "ML")
    std::string flags;        // the ACE flags as written ("CIOI"), empty for none
    std::string trustee;      // as written: "SY", "BA" or "S-1-5-32-544"
    std::string trusteeName;  // "LocalSystem", "Everyone"; a domain-relative alias ("LA") or a SID as written
    std::uint32_t mask = 0;   // what the rights stand for
    std::string rights;       // "all", "read, write, execute", "none", or the mask in hex ("0x00020000")
                              // when those words would not say all it grants
};

struct SddlDescription {
    bool valid = false;
    std::string error;  // when not valid: what is wrong, and its offset in the text
    std::string owner;  // O: and G: as written, empty if absent
    std::string group;
    std::string daclFlags;  // "P", "AI", "NO_ACCESS_CONTROL" for a null DACL, empty for none
    bool hasDacl = false;
    std::vector<SddlEntry> dacl;
    bool hasSacl = false;
    std::string saclFlags;
    std::vector<SddlEntry> sacl;
};

SddlDescription DescribeSddl(std::string_view sddl);

// Who may do what, in one line: "LocalSystem: all; Everyone: read". The DACL alone decides it.
std::string SddlSummary(const SddlDescription& description);
