// A CTL_CODE(DEVICE, FUNCTION, METHOD, ACCESS) pasted from a header as the header has it:
// lines joined by a backslash, comments, blanks and newlines between the fields, and a
// #define NAME before it and a ; after it, all read as the compiler reads them.
#pragma once

#include "fields/field_values.h"

#include <string>
#include <string_view>

enum class PastedText {
    NoMacro,  // neither CTL_CODE nor # begins it: the words are the fields themselves
    Fields,
    NotUnderstood,
};

// read holds text as the compiler reads it, and the fields point into it. When the macro is
// not understood, problem names the part that is not, in words that follow "encode ".
PastedText SplitCtlCodeText(std::string_view text, std::string& read, FieldTexts& fields, std::string& problem);
