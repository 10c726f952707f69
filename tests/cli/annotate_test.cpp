#include "command_runner.h"
#include "streams/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string Mark = "\t; ioctl-code: ";
const std::string Query = "IOCTL_STORAGE_QUERY_PROPERTY";       // 0x2D1400
const std::string Abort = "IOCTL_ABORT_PIPE,IOCTL_CANCEL_IO";   // 0x80002004, two names
const std::string Geometry = "IOCTL_CDROM_GET_DRIVE_GEOMETRY";  // 0x2404C

struct Row {
    int line;
    std::string input;
    std::string output;
};

void ExpectAnnotated(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "case at line " << row.line);
        const CommandRun run = RunWith({"annotate"}, row.input);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.output, row.output);
    }
}

// Each line of the fixture on its own, ending in a line feed, with what annotate makes of it.
std::vector<Row> FixtureRows()
{
    const std::vector<Row> lines = {
        {__LINE__, "cmp eax, 2D1400h", "cmp eax, 2D1400h" + Mark + Query},
        {__LINE__, "cmp eax, 2d1400H", "cmp eax, 2d1400H" + Mark + Query},
        {__LINE__, "mov ecx, 080002004h", "mov ecx, 080002004h" + Mark + Abort},
        {__LINE__, "80002004H", "80002004H" + Mark + Abort},
        {__LINE__, "cmp $0x2d1400,%eax", "cmp $0x2d1400,%eax" + Mark + Query},
        {__LINE__, "mov edx, 0x22E01A", "mov edx, 0x22E01A"},
        {__LINE__, "0X002D1400 0x00000000002d1400", "0X002D1400 0x00000000002d1400" + Mark + Query},
        {__LINE__, "0x000000000002d1400 0x1002d1400 0x", "0x000000000002d1400 0x1002d1400 0x"},
        {__LINE__, "0n2954240", "0n2954240" + Mark + Query},
        {__LINE__, "0N00000000000002954240", "0N00000000000002954240" + Mark + Query},
        {__LINE__, "0n4297921536 0n2d1400 0n", "0n4297921536 0n2d1400 0n"},
        {__LINE__, "002D1400", "002D1400" + Mark + Query},
        {__LINE__, "2D1400 0002D1400 C0002004h 0x2d1400h h", "2D1400 0002D1400 C0002004h 0x2d1400h h"},
        {__LINE__, "x0x2d1400 0x2d1400g IOCTL_0x2d1400 _2D1400h 0x2d1400_ 1002D1400", ""},
        {__LINE__, std::string("\xC3\xA9") + "0x2d1400 0x2d1400\xC3\xA9", ""},
        {__LINE__, "[rsp+0x2d1400]", "[rsp+0x2d1400]" + Mark + Query},
        {__LINE__, "(0x2d1400)", "(0x2d1400)" + Mark + Query},
        {__LINE__, "-0x2d1400.", "-0x2d1400." + Mark + Query},
        {__LINE__, "\"0x2d1400\"", "\"0x2d1400\"" + Mark + Query},
        {__LINE__, "`0x2d1400`:", "`0x2d1400`:" + Mark + Query},
        {__LINE__, "\t0x2d1400\t", "\t0x2d1400\t" + Mark + Query},
        {__LINE__, "NtDeviceIoControlFile(h, 0x2d1400, 0x0002404C)",
         "NtDeviceIoControlFile(h, 0x2d1400, 0x0002404C)" + Mark + Query + " " + Geometry},
        {__LINE__, "0x80002004 2D1400h 0x80002004 002d1400 0n2954240",
         "0x80002004 2D1400h 0x80002004 002d1400 0n2954240" + Mark + Abort + " " + Query},
        {__LINE__, "cmp eax, 2D1400h\r", "cmp eax, 2D1400h" + Mark + Query + "\r"},
        {__LINE__, "cmp eax, 2D1400h" + Mark + Query, "cmp eax, 2D1400h" + Mark + Query + Mark + Query},
        // A line that the documented sed would strip already gets an empty mark, for the sed to take.
        {__LINE__, "old\t; ioctl-code: X", "old\t; ioctl-code: X\t; ioctl-code:"},
        {__LINE__, "old\t; ioctl-code: X\r", "old\t; ioctl-code: X\t; ioctl-code:\r"},
        {__LINE__, "old\t; ioctl-code: X\tmore", "old\t; ioctl-code: X\tmore"},
        {__LINE__, "", ""},
    };
    std::vector<Row> rows;
    rows.reserve(lines.size());
    for (const Row& row : lines) {
        rows.push_back({row.line, row.input + "\n", (row.output.empty() ? row.input : row.output) + "\n"});
    }
    return rows;
}

TEST(Annotate, MarksEachKnownCodeWordOfALineOnceInOrderAndCopiesTheRest)
{
    ExpectAnnotated(FixtureRows());
}

TEST(Annotate, EndsTheLastLineAsTheInputDoes)
{
    ExpectAnnotated({
        {__LINE__, "0x2d1400", "0x2d1400" + Mark + Query},
        {__LINE__, "a\n0x2d1400\r", "a\n0x2d1400" + Mark + Query + "\r"},
        {__LINE__, "a\r", "a\r"},
        {__LINE__, "", ""},
        {__LINE__, "\n\n", "\n\n"},
    });
}

TEST(Annotate, PassesBytesThatAreNotUtf8Through)
{
    ExpectAnnotated({
        // Not at the input's start, where FF FE is UTF-16's byte-order mark and a byte then 0 UTF-16's "a".
        {__LINE__, "x\xFF\xFE 0x2d1400 \x80\n\xC3(\n", "x\xFF\xFE 0x2d1400 \x80" + Mark + Query + "\n\xC3(\n"},
        {__LINE__, std::string("ab\0c 0x2d1400\n", 14), std::string("ab\0c 0x2d1400", 13) + Mark + Query + "\n"},
    });
}

// The reader hands a line on in pieces of its whole buffer from the line's start; a word cut by a piece's end
// is whole again in the next, and a carriage return that ends a piece still ends the line.
TEST(Annotate, FindsCodesInLinesOfAnyLengthAndAcrossTheirPieces)
{
    constexpr std::size_t Piece = InputCapacity;
    const std::string filler(1 << 20, ' ');
    const std::string code = "0x80002004";
    std::vector<Row> rows = {
        {__LINE__, filler + "0x2d1400\n", filler + "0x2d1400" + Mark + Query + "\n"},
        {__LINE__, std::string(Piece - 4, ' ') + "glued0x2d1400 \n", ""},
        {__LINE__, std::string(Piece - 1, ' ') + "\r\n", ""},
        {__LINE__, std::string(Piece - 1, ' ') + "\r0x2d1400\n",
         std::string(Piece - 1, ' ') + "\r0x2d1400" + Mark + Query + "\n"},
        {__LINE__, std::string(Piece - 5, ' ') + "\t; ioctl-code: X\n",
         std::string(Piece - 5, ' ') + "\t; ioctl-code: X\t; ioctl-code:\n"},
        {__LINE__, std::string(Piece - 9, ' ') + "0x2d1400\r\n",
         std::string(Piece - 9, ' ') + "0x2d1400" + Mark + Query + "\r\n"},
        {__LINE__, std::string(Piece - 8, ' ') + "0x2d1400\r\n",
         std::string(Piece - 8, ' ') + "0x2d1400" + Mark + Query + "\r\n"},
        {__LINE__, "0x2d1400" + std::string(3 * Piece, 'z') + "\n", "0x2d1400" + std::string(3 * Piece, 'z') + "\n"},
    };
    for (std::size_t cut = 1; cut < code.size(); ++cut) {
        std::string line(Piece - cut, ' ');
        line += code + " end";
        rows.push_back({__LINE__, line + "\n", line.append(Mark).append(Abort).append("\n")});
    }
    for (Row& row : rows) {
        if (row.output.empty()) {
            row.output = row.input;
        }
    }
    ExpectAnnotated(rows);
    std::string all;
    std::string annotated;
    for (const Row& row : rows) {
        all += row.input;
        annotated += row.output;
    }
    EXPECT_EQ(RunWith({"annotate"}, all).output, annotated);
}

// The copy of UTF-16 is UTF-16, the input's own bytes in its byte order with the marks in it too; the copy of
// UTF-8 keeps its byte-order mark, which is no part of the first word.
TEST(Annotate, CopiesUtf16AsUtf16AndAByteOrderMarkAsItCame)
{
    const std::u16string mark = u"\t; ioctl-code: IOCTL_STORAGE_QUERY_PROPERTY";
    const std::u16string high(1, char16_t{0xD800});
    const std::u16string low(1, char16_t{0xDC00});
    const struct {
        int line;
        std::u16string input;
        std::u16string output;
        std::string end;  // bytes after the text, in input and output
    } texts[] = {
        {__LINE__, u"cmp eax, 2D1400h\r\nx\r\n", u"cmp eax, 2D1400h" + mark + u"\r\nx\r\n", ""},
        {__LINE__, u"\u00E9 0x2d1400 \U0001F600\n0x2d1400", u"\u00E9 0x2d1400 \U0001F600" + mark + u"\n0x2d1400" + mark,
         ""},
        {__LINE__, u"old\t; ioctl-code: X\r\n", u"old\t; ioctl-code: X\t; ioctl-code:\r\n", ""},
        {__LINE__, u"", u"", ""},
        // Lone halves of surrogate pairs, and an odd last byte, come back as they were.
        {__LINE__, u"0x2d1400 " + high + u" 0x2d1400" + low + u"\n" + low + high,
         u"0x2d1400 " + high + u" 0x2d1400" + low + mark + u"\n" + low + high, ""},
        {__LINE__, u"0x2d1400\n", u"0x2d1400" + mark + u"\n", "A"},
        {__LINE__, u"0x2d1400", u"0x2d1400" + mark, "\xD8"},
    };
    for (const auto& text : texts) {
        for (const bool little : {true, false}) {
            SCOPED_TRACE(testing::Message() << "case at line " << text.line << (little ? ", little" : ", big"));
            const CommandRun run = RunWith({"annotate"}, Utf16(text.input, little) + text.end);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.output, Utf16(text.output, little) + text.end);
        }
    }
    ExpectAnnotated({
        {__LINE__,
         "\xEF\xBB\xBF"
         "0x2d1400\r\n",
         "\xEF\xBB\xBF"
         "0x2d1400" +
             Mark + Query + "\r\n"},
        {__LINE__, "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
    });
}

// A line longer than the reader's buffer reaches annotate in pieces of whole characters, which it writes back.
TEST(Annotate, CopiesUtf16LinesOfAnyLength)
{
    std::u16string line;
    while (line.size() < 3 * InputCapacity) {
        line += u"\u00E9\U0001F600 \u20AC";
    }
    const std::u16string mark = u"\t; ioctl-code: IOCTL_STORAGE_QUERY_PROPERTY";
    const std::string expected = Utf16(line + u" 0x2d1400" + mark + u"\r\n" + line + u"\n", true);
    const std::string output = RunWith({"annotate"}, Utf16(line + u" 0x2d1400\r\n" + line + u"\n", true)).output;
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_EQ(std::mismatch(output.begin(), output.end(), expected.begin(), expected.end()).first - output.begin(),
              static_cast<std::ptrdiff_t>(expected.size()));
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        lines.push_back(text.substr(start, text.find('\n', start) - start));
    }
    return lines;
}

// Every listed line is decode's line for its code with the count and the first line after it.
TEST(Annotate, ListsTheKnownCodesInCodeOrderAsDecodeDoesWithCountAndFirstLine)
{
    std::string fixture;
    for (const Row& row : FixtureRows()) {
        fixture += row.input;
    }
    const struct {
        int line;
        std::vector<const char*> options;
        std::string end;  // what decode's line ends in, which the listed line goes on from
    } forms[] = {{__LINE__, {}, "\n"}, {__LINE__, {"--json"}, "}\n"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(testing::Message() << "case at line " << form.line);
        std::vector<const char*> arguments = {"annotate", "--list"};
        arguments.insert(arguments.end(), form.options.begin(), form.options.end());
        const CommandRun run = RunWith(arguments, fixture);
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::vector<std::string> listed = Lines(run.output);
        std::vector<std::string> codes;
        for (const std::string& line : listed) {
            const std::string code = line.substr(line.find("0x"), 10);
            codes.push_back(code);
            std::vector<const char*> decode = {"decode", code.c_str()};
            decode.insert(decode.end(), form.options.begin(), form.options.end());
            std::string decoded = RunWith(decode).output;
            decoded.resize(decoded.size() - form.end.size());
            EXPECT_EQ(line.substr(0, decoded.size()), decoded);
        }
        EXPECT_EQ(codes, (std::vector<std::string>{"0x0002404C", "0x002D1400", "0x80002004"}));
    }
    const std::string input = "a\n0x2d1400 2D1400h 0x80002004\n0x2d1400\n";
    const std::vector<std::string> text = Lines(RunWith({"annotate", "--list"}, input).output);
    ASSERT_EQ(text.size(), 2U);
    EXPECT_EQ(text[0].substr(text[0].find("\tcount=")), "\tcount=3\tfirst_line=2");
    EXPECT_EQ(text[1].substr(text[1].find("\tcount=")), "\tcount=1\tfirst_line=2");
    const std::vector<std::string> json = Lines(RunWith({"annotate", "--list", "--json"}, input).output);
    ASSERT_EQ(json.size(), 2U);
    EXPECT_EQ(json[0].substr(json[0].find(",\"count\"")), ",\"count\":3,\"first_line\":2}");
    const std::vector<std::string> each = Lines(RunWith({"annotate", "--json"}, input).output);
    ASSERT_EQ(each.size(), 3U);
    EXPECT_EQ(each[0].substr(each[0].find(",\"line\"")), ",\"line\":2}");
    EXPECT_EQ(each[1].find("{\"code\":\"0x80002004\""), 0U);
    EXPECT_EQ(each[2].substr(each[2].find(",\"line\"")), ",\"line\":3}");
}

// The codes are read from UTF-16 and from text after a byte-order mark as from UTF-8, their lines counted by
// line feeds.
TEST(Annotate, ListsTheCodesOfUtf16AndOfTextAfterAByteOrderMark)
{
    const std::u16string text = u"x\r\n0x2d1400 \u00E9\r\n2D1400h 0x80002004\r\n";
    const std::string utf8 = "x\r\n0x2d1400 \xC3\xA9\r\n2D1400h 0x80002004\r\n";
    const std::vector<std::vector<const char*>> forms = {
        {"annotate", "--list"}, {"annotate", "--list", "--json"}, {"annotate", "--json"}};
    const std::string inputs[] = {Utf16(text, true), Utf16(text, false), "\xEF\xBB\xBF" + utf8};
    for (const auto& arguments : forms) {
        const CommandRun expected = RunWith(arguments, utf8);
        ASSERT_EQ(Lines(expected.output).size(), arguments[1] == std::string("--json") ? 3U : 2U);
        for (const std::string& input : inputs) {
            SCOPED_TRACE(testing::Message() << arguments.back() << " of input " << &input - inputs);
            const CommandRun run = RunWith(arguments, input);
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.output, expected.output);
        }
    }
    EXPECT_NE(RunWith({"annotate", "--list"}, Utf16(text, false)).output.find("\tcount=2\tfirst_line=2\n"),
              std::string::npos);
}

void WriteFile(const char* name, const std::string& text)
{
    std::FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

TEST(Annotate, ReadsTheFilesNamedInTurnAndReportsOneThatCannotBeOpened)
{
    const char* first = "annotate_test_first.txt";
    const char* second = "annotate_test_second.txt";
    const char* missing = "annotate_test_missing.txt";
    WriteFile(first, "x\n0x2d1400\n");
    WriteFile(second, "0x80002004 0x2d1400\n");
    std::remove(missing);
    const CommandRun run = RunWith({"annotate", first, missing, "-", second}, "2D1400h\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "x\n0x2d1400" + Mark + Query + "\n2D1400h" + Mark + Query + "\n0x80002004 0x2d1400" + Mark +
                              Abort + " " + Query + "\n");
    EXPECT_EQ(run.errors.find("ioctl-code: cannot open \"annotate_test_missing.txt\": "), 0U) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
#if !defined(_WIN32)
    EXPECT_EQ(run.errors, "ioctl-code: cannot open \"annotate_test_missing.txt\": No such file or directory\n");
    EXPECT_EQ(RunWith({"annotate", "."}).errors, "ioctl-code: cannot open \".\": Is a directory\n");
#endif
    const std::vector<std::string> listed = Lines(RunWith({"annotate", "--list", first, missing, second}).output);
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0].substr(listed[0].find("\tcount=")),
              "\tcount=2\tfirst_line=2\tfirst_file=annotate_test_first.txt");
    EXPECT_EQ(listed[1].substr(listed[1].find("\tcount=")),
              "\tcount=1\tfirst_line=1\tfirst_file=annotate_test_second.txt");
    const std::string json = RunWith({"annotate", "--list", "--json", second, first}).output;
    EXPECT_NE(json.find(",\"count\":2,\"first_line\":1,\"first_file\":\"annotate_test_second.txt\"}\n"),
              std::string::npos)
        << json;
    EXPECT_NE(RunWith({"annotate", "--json", first, second})
                  .output.find(",\"line\":1,\"file\":\"annotate_test_second.txt\"}\n"),
              std::string::npos);
    std::remove(first);
    std::remove(second);
}

TEST(Annotate, RefusesUtf16WithoutItsMarkOnceAsDecodeDoes)
{
    const char* unmarked = "annotate_test_unmarked.txt";
    WriteFile(unmarked, Utf16(u"0x2d1400\n", true, false));
    const CommandRun run = RunWith({"annotate", unmarked, "-"}, "0x2d1400\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "0x2d1400" + Mark + Query + "\n");
    EXPECT_EQ(run.errors, "ioctl-code: \"annotate_test_unmarked.txt\" looks like UTF-16 (little-endian) without a "
                          "byte-order mark: save it as UTF-8, or as UTF-16 with its mark\n");
    std::remove(unmarked);
    const CommandRun list = RunWith({"annotate", "--list"}, Utf16(u"0x2d1400\n0x2d1400\n", false, false));
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.output, "");
    EXPECT_EQ(list.errors, "ioctl-code: standard input looks like UTF-16 (big-endian) without a byte-order mark: "
                           "save it as UTF-8, or as UTF-16 with its mark\n");
}

}  // namespace
