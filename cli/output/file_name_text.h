// A file name in a text line as it was given, but for its control characters (a tab, a line
// feed, ...), each written \xNN so that a line stays one line with its columns whatever the
// name holds. A backslash stays as it is: it separates a Windows path.
#pragma once

#include <string>
#include <string_view>

std::string EscapedFileName(std::string_view file);
