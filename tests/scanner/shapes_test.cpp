// The table of shapes: names the output and the expected files can tell apart, and the README
// and the man page listing exactly its names, in its order, so a new shape cannot go undocumented.
#include "scan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> TableNames()
{
    std::vector<std::string> names;
    for (const CodeShapeRow& row : CodeShapes) {
        names.emplace_back(row.name);
    }
    return names;
}

// The words in the parentheses after "the shape that gave it": the list of how= in either
// document, whatever its markup (backticks in Markdown, .BR lines in roff).
std::vector<std::string> DocumentedShapes(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string document = text.str();
    const std::size_t intro = document.find("the shape that gave it");
    const std::size_t open = document.find('(', intro);
    const std::size_t close = document.find(')', open);
    std::vector<std::string> names;
    if (intro == std::string::npos || open == std::string::npos || close == std::string::npos) {
        return names;
    }
    std::string word;
    for (std::size_t i = open + 1; i <= close; ++i) {
        const char c = document[i];
        if ((c >= 'a' && c <= 'z') || c == '_') {
            word += c;
        } else if (!word.empty()) {
            names.push_back(word);
            word.clear();
        }
    }
    return names;
}

TEST(Shapes, EachHasItsOwnNameAndADescription)
{
    std::set<std::string> seen;
    for (const CodeShapeRow& row : CodeShapes) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(CodeShapeName(row.shape), row.name);
        EXPECT_NE(row.name[0], '\0');
        EXPECT_NE(row.description[0], '\0');
        EXPECT_TRUE(seen.insert(row.name).second) << "named twice";
    }
}

TEST(Shapes, TheReadmeAndTheManPageListThemAll)
{
    for (const char* document : {"README.md", "docs/ioctl-code.1.in"}) {
        SCOPED_TRACE(document);
        EXPECT_EQ(DocumentedShapes(std::string(QUELVANT_SOURCE_DIR) + document), TableNames());
    }
}

}  // namespace
