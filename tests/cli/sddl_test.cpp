#include "security/sddl.h"

#include "next_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace {

// The single ACE of "D:(...)", or an empty one with the error if it did not read.
SddlEntry OnlyEntry(const std::string& ace)
{
    const SddlDescription description = DescribeSddl("D:(" + ace + ")");
    EXPECT_TRUE(description.valid) << description.error;
    EXPECT_EQ(description.dacl.size(), 1U);
    return description.dacl.empty() ? SddlEntry{} : description.dacl.front();
}

// The strings of wdmsec.h's SDDL_DEVOBJ_* constants, which drivers commonly pass as they are.
TEST(SddlSummary, SaysWhoMayOpenTheDeviceObjectsOfTheWdmsecDescriptors)
{
    const struct {
        int line;
        const char* sddl;
        const char* summary;
    } cases[] = {
        {__LINE__, "D:P", "no access for anyone"},
        {__LINE__, "D:P(A;;GA;;;SY)", "LocalSystem: all"},
        {__LINE__, "D:P(A;;GA;;;SY)(A;;GA;;;BA)", "LocalSystem: all; Administrators: all"},
        {__LINE__, "D:P(A;;GA;;;SY)(A;;GRGWGX;;;BA)(A;;GR;;;WD)",
         "LocalSystem: all; Administrators: read, write, execute; Everyone: read"},
        {__LINE__, "D:P(A;;GA;;;SY)(A;;GRGWGX;;;BA)(A;;GRGWGX;;;WD)(A;;GRGWGX;;;RC)",
         "LocalSystem: all; Administrators: read, write, execute; Everyone: read, write, execute; Restricted Code: "
         "read, write, execute"},
        {__LINE__, "D:P(A;;GA;;;SY)(A;;GRGX;;;BA)(A;;GR;;;WD)(A;;GR;;;RC)",
         "LocalSystem: all; Administrators: read, execute; Everyone: read; Restricted Code: read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const SddlDescription description = DescribeSddl(c.sddl);
        EXPECT_TRUE(description.valid) << description.error;
        EXPECT_TRUE(description.hasDacl);
        EXPECT_EQ(description.daclFlags, "P");
        EXPECT_EQ(SddlSummary(description), c.summary);
    }
}

TEST(SddlSummary, NamesDeniedInheritOnlyAndOtherEntriesAndTheDescriptorsWithoutEntries)
{
    const struct {
        int line;
        const char* sddl;
        const char* summary;
    } cases[] = {
        {__LINE__, "D:(D;;GW;;;WD)(A;;GR;;;WD)", "Everyone: write denied; Everyone: read"},
        {__LINE__, "D:(D;;0x00020000;;;AN)", "Anonymous: 0x00020000 denied"},
        {__LINE__, "D:(A;OICIIO;GA;;;CO)(A;CIOI;GR;;;BU)", "Creator Owner: all (inherit only); Users: read"},
        {__LINE__, "D:(OA;IO;RP;bf967aba-0de6-11d0-a285-00aa003049e2;;AU)",
         "Authenticated Users: 0x00000010 (OA, inherit only)"},
        {__LINE__, "D:(A;;;GA;;;SY)", "invalid SDDL: ACE with 7 fields, not 6 at offset 2"},
        {__LINE__, "D:", "no access for anyone"},
        {__LINE__, "O:BAG:SY", "anyone: all (no DACL)"},
        {__LINE__, "S:(ML;;NW;;;LW)", "anyone: all (no DACL)"},
        {__LINE__, "D:NO_ACCESS_CONTROL", "anyone: all (null DACL)"},
        {__LINE__, "D:(A;;GA;;;SY)S:(AU;SAFA;GA;;;WD)", "LocalSystem: all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        EXPECT_EQ(SddlSummary(DescribeSddl(c.sddl)), c.summary);
    }
}

TEST(SddlDescription, KeepsEveryComponentAsWrittenWhateverItsOrder)
{
    const SddlDescription description =
        DescribeSddl("S:AI(AU;SAFA;FA;;;WD)D:PAI(A;CIOI;GA;;;BA)(D;;GW;;;S-1-5-32-545)G:SYO:LA");
    ASSERT_TRUE(description.valid) << description.error;
    EXPECT_EQ(description.owner, "LA");
    EXPECT_EQ(description.group, "SY");
    EXPECT_TRUE(description.hasDacl);
    EXPECT_EQ(description.daclFlags, "PAI");
    ASSERT_EQ(description.dacl.size(), 2U);
    const SddlEntry& allowed = description.dacl[0];
    EXPECT_EQ(allowed.type, "allow");
    EXPECT_EQ(allowed.flags, "CIOI");
    EXPECT_EQ(allowed.trustee, "BA");
    EXPECT_EQ(allowed.trusteeName, "Administrators");
    EXPECT_EQ(allowed.mask, 0x10000000U);
    EXPECT_EQ(allowed.rights, "all");
    const SddlEntry& denied = description.dacl[1];
    EXPECT_EQ(denied.type, "deny");
    EXPECT_EQ(denied.flags, "");
    EXPECT_EQ(denied.trustee, "S-1-5-32-545");
    EXPECT_EQ(denied.trusteeName, "S-1-5-32-545");
    EXPECT_EQ(denied.mask, 0x40000000U);
    EXPECT_EQ(denied.rights, "write");
    EXPECT_TRUE(description.hasSacl);
    EXPECT_EQ(description.saclFlags, "AI");
    ASSERT_EQ(description.sacl.size(), 1U);
    EXPECT_EQ(description.sacl[0].type, "AU");
    EXPECT_EQ(description.sacl[0].flags, "SAFA");
    EXPECT_EQ(description.sacl[0].mask, 0x001F01FFU);

    const SddlDescription ownerOnly = DescribeSddl("O:S-1-5-21-1-2-3-500");
    EXPECT_TRUE(ownerOnly.valid) << ownerOnly.error;
    EXPECT_EQ(ownerOnly.owner, "S-1-5-21-1-2-3-500");
    EXPECT_FALSE(ownerOnly.hasDacl);
    EXPECT_FALSE(ownerOnly.hasSacl);
}

// A word stands for the generic right or the whole of its file form (a device object's generic
// rights map to those); bits no word covers give the whole mask in hex.
TEST(SddlRights, ReadsCodesAndNumbersIntoTheMaskAndTheWordsThatSayAllOfIt)
{
    const struct {
        int line;
        const char* rights;
        std::uint32_t mask;
        const char* words;
    } cases[] = {
        {__LINE__, "GA", 0x10000000, "all"},
        {__LINE__, "FA", 0x001F01FF, "all"},
        {__LINE__, "0x001F01FF", 0x001F01FF, "all"},
        {__LINE__, "WDGA", 0x10040000, "all"},
        {__LINE__, "0x11000000", 0x11000000, "0x11000000"},  // ACCESS_SYSTEM_SECURITY is not within all
        {__LINE__, "GXGWGR", 0xE0000000, "read, write, execute"},
        {__LINE__, "FRFWFX", 0x001201BF, "read, write, execute"},
        {__LINE__, "FR", 0x00120089, "read"},
        {__LINE__, "GRRC", 0x80020000, "read"},
        {__LINE__, "0x1200A9", 0x001200A9, "read, execute"},
        {__LINE__, "1179817", 0x001200A9, "read, execute"},
        {__LINE__, "0X80000001", 0x80000001, "read"},
        {__LINE__, "RC", 0x00020000, "0x00020000"},
        {__LINE__, "GRSD", 0x80010000, "0x80010000"},
        {__LINE__, "0x00120088", 0x00120088, "0x00120088"},  // FILE_GENERIC_READ without FILE_READ_DATA
        {__LINE__, "KR", 0x00020019, "0x00020019"},
        {__LINE__, "KA", 0x000F003F, "0x000F003F"},
        {__LINE__, "RPWPCCDCLCSWLODTCR", 0x000001FF, "0x000001FF"},
        {__LINE__, "WOWDSD", 0x000D0000, "0x000D0000"},
        {__LINE__, "0xFFFFFFFF", 0xFFFFFFFF, "0xFFFFFFFF"},
        {__LINE__, "4294967295", 0xFFFFFFFF, "0xFFFFFFFF"},
        {__LINE__, "0", 0, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const SddlEntry entry = OnlyEntry(std::string("A;;") + c.rights + ";;;WD");
        EXPECT_EQ(entry.mask, c.mask);
        EXPECT_EQ(entry.rights, c.words);
    }
}

TEST(SddlTrustees, NamesWellKnownAliasesAndKeepsDomainAliasesAndSidsAsWritten)
{
    const struct {
        int line;
        const char* trustee;
        const char* name;
    } cases[] = {
        {__LINE__, "SY", "LocalSystem"},
        {__LINE__, "BA", "Administrators"},
        {__LINE__, "BU", "Users"},
        {__LINE__, "BG", "Guests"},
        {__LINE__, "WD", "Everyone"},
        {__LINE__, "AU", "Authenticated Users"},
        {__LINE__, "RC", "Restricted Code"},
        {__LINE__, "NU", "Network"},
        {__LINE__, "IU", "Interactive"},
        {__LINE__, "SU", "Service"},
        {__LINE__, "AN", "Anonymous"},
        {__LINE__, "LS", "Local Service"},
        {__LINE__, "NS", "Network Service"},
        {__LINE__, "PU", "Power Users"},
        {__LINE__, "CO", "Creator Owner"},
        {__LINE__, "CG", "Creator Group"},
        {__LINE__, "AC", "All Application Packages"},
        {__LINE__, "OW", "Owner Rights"},
        {__LINE__, "LA", "LA"},
        {__LINE__, "LG", "LG"},
        {__LINE__, "DA", "DA"},
        {__LINE__, "S-1-5-32-544", "S-1-5-32-544"},
        {__LINE__, "S-1-5", "S-1-5"},
        {__LINE__, "S-1-0x00000000000F-2-1", "S-1-0x00000000000F-2-1"},
        {__LINE__, "S-1-4294967295-4294967295", "S-1-4294967295-4294967295"},
        {__LINE__, "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const SddlEntry entry = OnlyEntry(std::string("A;;GA;;;") + c.trustee);
        EXPECT_EQ(entry.trustee, c.trustee);
        EXPECT_EQ(entry.trusteeName, c.name);
    }
}

TEST(SddlErrors, NameWhatIsWrongAndWhere)
{
    const struct {
        int line;
        std::string sddl;
        const char* error;
    } cases[] = {
        {__LINE__, "", "empty SDDL"},
        {__LINE__, "D:P (A;;GA;;;SY)", R"(whitespace " " at offset 3)"},
        {__LINE__, "D:P(A;;GA;;;SY)\r\n", R"(whitespace "\x0D" at offset 15)"},
        {__LINE__, "X:P", R"(expected O:, G:, D: or S:, not "X:P" at offset 0)"},
        {__LINE__, "d:P", R"(expected O:, G:, D: or S:, not "d:P" at offset 0)"},
        {__LINE__, "D:P(A;;GA;;;SY))", "expected O:, G:, D: or S:, not \")\" at offset 15"},
        {__LINE__, "D:P(A;;GA;;;SY)\xFF", R"(expected O:, G:, D: or S:, not "\xFF" at offset 15)"},
        {__LINE__, "D:P(A;;GA;;;SY)D:P", R"(a second "D:" at offset 15)"},
        {__LINE__, "D:Q(A;;GA;;;SY)", R"(unknown DACL flag "Q" at offset 2)"},
        {__LINE__, "S:PAIX", R"(unknown SACL flag "X" at offset 5)"},
        {__LINE__, std::string("D:P\0(A;;GA;;;SY)", 16), R"(unknown DACL flag "\x00" at offset 3)"},
        {__LINE__, "D:NO_ACCESS_CONTROL(A;;GA;;;SY)", "an ACE in a null DACL at offset 19"},
        {__LINE__, "D:P(A;;GA;;;SY", "ACE without its closing \")\" at offset 3"},
        {__LINE__, "D:P((A;;GA;;;SY)",
         R"("(" inside an ACE (conditional and resource ACEs are not supported) at offset 4)"},
        {__LINE__, R"(D:(XA;;FX;;;S-1-1-0;(@User.Title=="PM")))",
         R"("(" inside an ACE (conditional and resource ACEs are not supported) at offset 20)"},
        {__LINE__, "D:P(A;;GA;;SY)", "ACE with 5 fields, not 6 at offset 3"},
        {__LINE__, "D:P()", "ACE with 1 field, not 6 at offset 3"},
        {__LINE__, "D:(Q;;GA;;;SY)", R"(unknown ACE type "Q" at offset 3)"},
        {__LINE__, "D:(a;;GA;;;SY)", R"(unknown ACE type "a" at offset 3)"},
        {__LINE__, "D:(;;GA;;;SY)", "ACE without a type at offset 3"},
        {__LINE__, "D:(A;XY;GA;;;SY)", R"(unknown ACE flag "XY" at offset 5)"},
        {__LINE__, "D:(A;CIO;GA;;;SY)", R"(unknown ACE flag "O" at offset 7)"},
        {__LINE__, "D:(A;;;;;SY)", "no rights at offset 6"},
        {__LINE__, "D:(A;;GZ;;;SY)", R"(unknown right "GZ" at offset 6)"},
        {__LINE__, "D:(A;;GAG;;;SY)", R"(unknown right "G" at offset 8)"},
        {__LINE__, "D:(A;;ga;;;SY)", R"(unknown right "ga" at offset 6)"},
        {__LINE__, "D:(A;;0x;;;SY)", R"(rights "0x" are not a number at offset 6)"},
        {__LINE__, "D:(A;;12AB;;;SY)", R"(rights "12AB" are not a number at offset 6)"},
        {__LINE__, "D:(A;;-1;;;SY)", R"(unknown right "-1" at offset 6)"},
        {__LINE__, "D:(A;;0x100000000;;;SY)", R"(rights "0x100000000" beyond 32 bits at offset 6)"},
        {__LINE__, "D:(A;;4294967296;;;SY)", R"(rights "4294967296" beyond 32 bits at offset 6)"},
        {__LINE__, "D:(A;;010;;;SY)", R"(rights "010" with a leading 0 at offset 6)"},
        {__LINE__, "D:(A;;GA;bf967aba-0de6-11d0-a285-00aa003049e2;;SY)",
         R"(GUID in a non-object ACE ("A") at offset 9)"},
        {__LINE__, "D:(OA;;RP;;bf967aba-0de6-11d0-a285-00aa00304;SY)",
         R"(malformed GUID "bf967aba-0de6-11d0-a285-00aa00304" at offset 11)"},
        {__LINE__, "D:(OA;;RP;{bf967aba-0de6-11d0-a285-00aa003049e2};;SY)",
         R"(malformed GUID "{bf967aba-0de6-11d0-a285-00aa003049e2}" at offset 10)"},
        {__LINE__, "D:(A;;GA;;;)", "no trustee at offset 11"},
        {__LINE__, "D:(A;;GA;;;XX)", R"(unknown SID alias "XX" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;sy)", R"(unknown SID alias "sy" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;Everyone)", R"(unknown SID alias "Everyone" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;S-1-5-)", R"(malformed SID "S-1-5-" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;S-1--5)", R"(malformed SID "S-1--5" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;S-2-5-32)", R"(malformed SID "S-2-5-32" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;S-1-5-4294967296)", R"(malformed SID "S-1-5-4294967296" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;S-1-4294967296-1)", R"(malformed SID "S-1-4294967296-1" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;S-1-0x0000000000005-1)", R"(malformed SID "S-1-0x0000000000005-1" at offset 11)"},
        {__LINE__, "D:(A;;GA;;;S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16)",
         R"(malformed SID "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16" at offset 11)"},
        {__LINE__, "O:", "no owner at offset 2"},
        {__LINE__, "O:G:SY", "no owner at offset 2"},
        {__LINE__, "O:BAG:", "no group at offset 6"},
        {__LINE__, "O:BA(A;;GA;;;SY)", "unknown SID alias \"BA(A;;GA;;;SY)\" at offset 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const SddlDescription description = DescribeSddl(c.sddl);
        EXPECT_FALSE(description.valid);
        EXPECT_EQ(description.error, c.error);
        EXPECT_FALSE(description.hasDacl);
        EXPECT_TRUE(description.dacl.empty());
    }
}

TEST(SddlHostileInput, LongTextIsReadWithoutDepthAndErrorsQuoteOnlyPrintableAscii)
{
    std::string many = "D:P";
    for (int i = 0; i < 100000; ++i) {
        many += "(A;;GR;;;WD)";
    }
    const SddlDescription manyEntries = DescribeSddl(many + "(D;;GW;;;AN)");
    ASSERT_TRUE(manyEntries.valid) << manyEntries.error;
    EXPECT_EQ(manyEntries.dacl.back().trusteeName, "Anonymous");

    EXPECT_EQ(DescribeSddl("D:" + std::string(1000000, '(')).error,
              R"("(" inside an ACE (conditional and resource ACEs are not supported) at offset 3)");
    EXPECT_EQ(DescribeSddl("O:" + std::string(1000000, 'B')).error,
              "unknown SID alias \"" + std::string(64, 'B') + "...\" at offset 2");

    // Descriptors with bytes changed, dropped and repeated at random, to reach every reader with
    // every kind of fault.
    const std::string seeds[] = {
        "D:P(A;;GA;;;SY)(A;;GRGWGX;;;BA)(A;;GR;;;WD)",
        "O:BAG:SYD:PAI(A;CIOI;0x1200A9;;;S-1-5-32-545)S:(OA;IO;RP;bf967aba-0de6-11d0-a285-00aa003049e2;;AU)",
    };
    const char alphabet[] = "OGDSA:();-0x19FGRWPINO_\xFF\n";
    std::uint32_t state = 0x5DD1;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[NextRandom(state) % std::size(seeds)];
        for (std::uint32_t changes = 1 + NextRandom(state) % 3; changes > 0; --changes) {
            const std::size_t at = NextRandom(state) % text.size();
            const std::uint32_t choice = NextRandom(state);
            if (choice % 3 == 0) {
                text[at] = alphabet[(choice >> 8) % (std::size(alphabet) - 1)];
            } else if (choice % 3 == 1) {
                text.erase(at, 1 + (choice >> 8) % 4);
            } else {
                text.insert(at, text.substr(at, 1 + (choice >> 8) % 12));
            }
        }
        const SddlDescription description = DescribeSddl(text);
        SCOPED_TRACE(testing::Message() << "input " << testing::PrintToString(text));
        EXPECT_NE(description.valid, !description.error.empty());
        for (char c : SddlSummary(description)) {
            ASSERT_TRUE(c >= 0x20 && c < 0x7F);
        }
    }
}

}  // namespace
