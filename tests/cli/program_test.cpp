#include "command_runner.h"
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(RunIoctlCode, ExitsWithZeroOneOrTwoAndSaysWhy)
{
    const struct {
        int line;
        std::vector<const char*> arguments;
        int status;
        const char* message;
    } cases[] = {
        {__LINE__, {"decode", "2D1400", "0x7"}, 0, ""},
        {__LINE__, {"decode", "--json", "2D1400"}, 0, ""},
        {__LINE__, {"--json", "decode", "2D1400"}, 0, ""},
        {__LINE__, {"decode", "2D1400", "zz"}, 1, "argument 2: \"zz\" is not a control code"},
        {__LINE__, {"decode", "-1"}, 1, "argument 1: \"-1\" is not a control code"},
        {__LINE__, {"decode", "--", "-x"}, 1, "argument 1: \"-x\" is not a control code"},
        {__LINE__, {"encode", "DISK", "0", "0", "0"}, 0, ""},
        {__LINE__, {"encode", "DISK", "0x1000", "0", "0"}, 1, "function \"0x1000\" is out of range"},
        {__LINE__, {"encode", "1", "-1", "0", "0"}, 1, "function \"-1\" is negative"},
        {__LINE__, {"encode", "DISK", "0", "0"}, 2, "encode takes four fields"},
        {__LINE__, {}, 2, "no command given"},
        {__LINE__, {"convert", "1"}, 2, "unknown command \"convert\""},
        {__LINE__, {""}, 2, "unknown command \"\""},
        {__LINE__, {"\x1B]0;x\x07"}, 2, R"(unknown command "\x1B]0;x\x07")"},
        {__LINE__, {"decode", "--quiet", "1"}, 2, "unknown option \"--quiet\""},
        {__LINE__, {"decode", "--verbose", "1"}, 2, "decode does not take the option \"--verbose\""},
        {__LINE__, {"scan", "-"}, 2, "scan reads files, not standard input"},
        {__LINE__, {"decode", "-json", "1"}, 2, "unknown option \"-json\""},
        {__LINE__, {"--help"}, 0, ""},
        {__LINE__, {"-h"}, 0, ""},
        {__LINE__, {"decode", "-h", "zz"}, 0, ""},
        {__LINE__, {"--version"}, 0, ""},
        {__LINE__, {"--commands"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const CommandRun run = RunWith(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        if (c.status == 2) {
            EXPECT_EQ(run.errors.find(std::string("ioctl-code: ") + c.message), 0U) << run.errors;
            EXPECT_NE(run.errors.find("\nUsage: ioctl-code"), std::string::npos);
            EXPECT_TRUE(run.output.empty());
        }
    }
}

// The usage and the help come from the command table: every row shows in both, with its
// synopsis, its paragraph and each option it takes.
TEST(RunIoctlCode, PrintsItsHelpFromTheCommandTable)
{
    const std::string help = RunWith({"--help"}).output;
    EXPECT_EQ(RunWith({"-h"}).output, help);
    EXPECT_EQ(help.find("Usage: ioctl-code "), 0U);
    for (std::size_t i = 0; i < CommandCount; ++i) {
        const Command& command = Commands[i];
        SCOPED_TRACE(std::string(command.name));
        const std::string usage =
            "ioctl-code " + std::string(command.name) + " " + std::string(command.synopsis) + "\n";
        EXPECT_NE(help.find(usage), std::string::npos) << help;
        EXPECT_NE(help.find("\n" + std::string(command.name) + std::string(HelpIndent - command.name.size(), ' ') +
                            std::string(command.help)),
                  std::string::npos)
            << help;
        EXPECT_NE(RunWith({"no-such-command"}).errors.find(usage), std::string::npos);
        for (std::size_t o = 0; o < OptionRowCount; ++o) {
            const bool takes = (command.options & OptionRows[o].option) != 0;
            EXPECT_EQ(usage.find(std::string(OptionRows[o].word)) != std::string::npos, takes);
        }
    }
    for (std::size_t o = 0; o < OptionRowCount; ++o) {
        EXPECT_NE(help.find("\n" + std::string(OptionRows[o].word)), std::string::npos);
    }
    EXPECT_NE(help.find("ioctl-code -h | --help | --version | --commands\n"), std::string::npos);
    EXPECT_NE(help.find("\nExit status: 0; 1 "), std::string::npos);
}

TEST(RunIoctlCode, RefusesAnOptionItsCommandDoesNotTakeAndWordsItsOptionsDoNotTake)
{
    const struct {
        int line;
        std::vector<const char*> arguments;
        const char* message;
    } cases[] = {
        {__LINE__, {"--version", "extra"}, "--version takes nothing else"},
        {__LINE__, {"decode", "--version"}, "--version takes nothing else"},
        {__LINE__, {"--commands", "decode"}, "--commands takes nothing else"},
        {__LINE__, {"find", ""}, "find takes patterns that are not empty"},
        {__LINE__, {"find", "DISK", ""}, "find takes patterns that are not empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case at line " << c.line);
        const CommandRun run = RunWith(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.find(std::string("ioctl-code: ") + c.message), 0U) << run.errors;
        EXPECT_TRUE(run.output.empty());
    }
}

// The form the completions read: a line for each command of the table, in its order, with
// the options it takes joined by commas (- for none) and its synopsis, then a line for each
// option, which begins with its dash, with its help on one line.
TEST(RunIoctlCode, PrintsItsCommandsAndTheirOptionsFromTheCommandTable)
{
    const CommandRun run = RunWith({"--commands"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.errors.empty());
    ASSERT_EQ(run.output.back(), '\n');
    std::vector<std::vector<std::string>> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) {
        std::vector<std::string>& fields = lines.emplace_back();
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) {
            EXPECT_FALSE(field.empty()) << line;
            fields.push_back(field);
        }
    }
    ASSERT_EQ(lines.size(), CommandCount + OptionRowCount) << run.output;
    for (std::size_t i = 0; i < CommandCount; ++i) {
        const Command& command = Commands[i];
        SCOPED_TRACE(std::string(command.name));
        ASSERT_EQ(lines[i].size(), 3U);
        EXPECT_EQ(lines[i][0], command.name);
        EXPECT_EQ(lines[i][2], command.synopsis);
        unsigned listed = 0;
        std::istringstream words(lines[i][1] == "-" ? "" : lines[i][1]);
        for (std::string word; std::getline(words, word, ',');) {
            const OptionRow* option = FindOption(word);
            ASSERT_NE(option, nullptr) << word;
            listed |= option->option;
        }
        EXPECT_EQ(listed, command.options);
    }
    for (std::size_t o = 0; o < OptionRowCount; ++o) {
        const std::vector<std::string>& line = lines[CommandCount + o];
        const std::string_view help = OptionRows[o].help;
        ASSERT_EQ(line.size(), 2U);
        EXPECT_EQ(line[0], OptionRows[o].word);
        EXPECT_EQ(line[1].substr(0, help.find('\n')), help.substr(0, help.find('\n')));
    }
}

TEST(RunIoctlCode, PrintsItsVersion)
{
    EXPECT_EQ(RunWith({"--version"}).output, "ioctl-code " IOCTL_CODE_VERSION "\n");
}

}  // namespace
