/*
 * Checks the find command by running it through RunWith and looking at its exit status, error text
 * and output. CodeColumn cuts text output down to the code that starts each line, so the pattern
 * cases compare codes and their order without depending on the other columns. A second test covers
 * patterns that match nothing.
 */
#include "command_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The ten characters are 0x and eight digits. The output must end in a newline: find would
// otherwise give npos, and npos + 1 is 0, which starts the loop over.
std::vector<std::string> CodeColumn(const std::string& output)
{
    std::vector<std::string> codes;
    for (std::size_t start = 0; start < output.size(); start = output.find('\n', start) + 1) {
        codes.push_back(output.substr(start, 10));
    }
    return codes;
}

TEST(RunIoctlCode, FindsKnownNamesBySubstringOrGlobInAnyCaseInCodeOrder)
{
    using Codes = std::vector<std::string>;
    // Without * or ? a pattern matches inside a name, so GEOMETR finds two codes; GEOMETR? must
    // cover the whole name and finds one.
    const struct {
        int line;
        std::vector<const char*> patterns;
        Codes codes;
    } cases[] = {
        {__LINE__, {"drive_geometry"}, Codes{"0x0002404C", "0x00024050", "0x00070000", "0x000700A0"}},
        {__LINE__, {"IOCTL_STORAGE_QUERY_PROPERTY"}, Codes{"0x002D1400"}},
        {__LINE__, {"ioctl_disk_get_drive_geometry*"}, Codes{"0x00070000", "0x000700A0"}},
        {__LINE__, {"*DRIVE_GEOMETRY"}, Codes{"0x0002404C", "0x00070000"}},
        {__LINE__, {"IOCTL_?ISK_GET_DRIVE_GEOMETRY"}, Codes{"0x00070000"}},
        {__LINE__, {"IOCTL_DISK_GET_DRIVE_GEOMETR"}, Codes{"0x00070000", "0x000700A0"}},
        {__LINE__, {"IOCTL_DISK_GET_DRIVE_GEOMETR?"}, Codes{"0x00070000"}},
        {__LINE__, {"*_CANCEL_IO", "abort_pipe"}, Codes{"0x80002004"}},
        {__LINE__,
         {"ioctl_storage_query_property", "IOCTL_DISK_GET_DRIVE_GEOMETRY"},
         Codes{"0x00070000", "0x000700A0", "0x002D1400"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        std::vector<const char*> arguments = {"find"};
        arguments.insert(arguments.end(), c.patterns.begin(), c.patterns.end());
        const CommandRun run = RunWith(arguments);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(CodeColumn(run.output), c.codes);
    }
    EXPECT_EQ(CodeColumn(RunWith({"find", "*"}).output).size(), 800U);
}

TEST(RunIoctlCode, FindNamesEachPatternThatMatchedNothing)
{
    const CommandRun run = RunWith({"find", "--json", "QUERY_PROPERTY", "no_such_request", "IOCTL_*_NOTHING"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "ioctl-code: no known name matches \"no_such_request\"\n"
                          "ioctl-code: no known name matches \"IOCTL_*_NOTHING\"\n");
    // Position 0 shows that the pattern that matched is still printed although the status is 1.
    EXPECT_EQ(run.output.find("{\"code\":\"0x002D1400\""), 0U);
    EXPECT_EQ(RunWith({"find"}).status, 2);
}

}  // namespace
