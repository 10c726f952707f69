/*
 * Takes a CTL_CODE(...) pasted from a C header apart into its field texts. SplitCtlCodeText joins
 * continued lines, writes a copy without comments and line ends into read, takes off a leading
 * #define NAME, and splits the arguments at their commas. The fields are views into read, so the
 * caller must keep that string alive and unchanged while using them. Text that begins as no macro
 * comes back as NoMacro with problem left alone; the refusals set it.
 */
#include "fields/ctl_code_text.h"

#include "text/ascii.h"
#include "text/quoted.h"

namespace {

constexpr std::string_view Macro = "CTL_CODE";

constexpr bool IsIdentifierByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A backslash before a line end, LF or CR LF, joins the two lines.
std::string JoinedLines(std::string_view text)
{
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 1 is at most the size, which substr accepts, so a backslash that ends the text sees
        // an empty next and is kept.
        const std::string_view next = text.substr(i + 1);
        if (text[i] == '\\' && next.substr(0, 1) == "\n") {
            // Moves onto the line end; the loop's own step then passes it.
            i += 1;
        } else if (text[i] == '\\' && next.substr(0, 2) == "\r\n") {
            i += 2;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

// Each comment made one blank, after the lines are joined as C orders it (so a backslash
// goes on with a // comment), and each line end a blank, as between a macro's arguments it
// is. The offset of a /* that nothing ends, or npos.
std::size_t WithoutComments(std::string_view text, std::string& read)
{
    read.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view pair = text.substr(i, 2);
        if (pair == "/*") {
            // Searching from i + 2 keeps the star that opens the comment from closing it too.
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos) {
                return i;
            }
            read += ' ';
            // Stands on the closing slash, which the loop's step passes.
            i = end + 1;
        } else if (pair == "//") {
            read += ' ';
            i = text.find('\n', i);
            // Without the break, the loop's step would wrap npos round to 0 and read the text
            // again from its start. Otherwise i stands on the line end, which is passed too: the
            // blank already added covers both.
            if (i == std::string_view::npos) {
                break;
            }
        } else {
            read += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
        }
    }
    return std::string_view::npos;
}

std::string CannotRead(std::string_view part, std::string_view why)
{
    return "cannot read " + Quoted(part) + std::string(why);
}

std::string_view WithoutParentheses(std::string_view text)
{
    text = TrimmedBlanks(text);
    // Takes off one pair a round, so ((3)) becomes 3. The size test keeps front and back off the
    // empty view that () leaves.
    while (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        text = TrimmedBlanks(text.substr(1, text.size() - 2));
    }
    return text;
}

// "#define NAME" taken off text, which begins with #, leaving what the name stands for.
bool TakeDefine(std::string_view& text, std::string& problem)
{
    constexpr std::string_view Define = "define";
    const std::string_view directive = TrimmedBlanks(text.substr(1));
    // Blanks may stand between # and define, but one must also follow it, so #defined is refused.
    // The size is compared first, so that the character after the word exists when it is read.
    if (directive.substr(0, Define.size()) != Define || directive.size() == Define.size() ||
        !IsBlank(directive[Define.size()])) {
        problem = CannotRead(text, ": only #define NAME may stand before CTL_CODE(...)");
        return false;
    }
    const std::string_view definition = TrimmedBlanks(directive.substr(Define.size()));
    std::size_t nameSize = 0;
    while (nameSize < definition.size() && IsIdentifierByte(definition[nameSize])) {
        ++nameSize;
    }
    // The size test comes first, since definition may be empty and have no first character.
    if (nameSize == 0 || (definition[0] >= '0' && definition[0] <= '9')) {
        problem = CannotRead(definition, " after \"#define\", which a macro's name must follow");
        return false;
    }
    const std::string_view value = TrimmedBlanks(definition.substr(nameSize));
    // A macro with parameters is refused here, since its ( follows the name where CTL_CODE should.
    if (!StartsWithInAnyCase(value, Macro)) {
        problem = CannotRead(value, " after " + Quoted("#define " + std::string(definition.substr(0, nameSize))) +
                                        ": CTL_CODE(...) must follow the macro's name");
        return false;
    }
    // Moves the caller's view on to CTL_CODE, where SplitMacro expects it to begin; a refusal
    // leaves it as it was.
    text = value;
    return true;
}

// The fields between the parentheses that follow CTL_CODE, which begins text, split at the
// commas outside inner parentheses; a ; may follow.
bool SplitMacro(std::string_view text, FieldTexts& fields, std::string& problem)
{
    const std::string_view arguments = TrimmedBlanks(text.substr(Macro.size()));
    // The callers checked no more than the first letters, so a longer word such as CTL_CODE_X is
    // refused here, at its _X.
    if (arguments.empty() || arguments.front() != '(') {
        problem = CannotRead(arguments, " after CTL_CODE, which takes its fields in parentheses");
        return false;
    }
    std::size_t count = 0;
    std::size_t depth = 0;
    std::size_t start = 1;
    std::size_t close = 1;
    for (; close < arguments.size() && (arguments[close] != ')' || depth > 0); ++close) {
        const char c = arguments[close];
        depth += OneIf(c == '(');
        // Cannot go below zero, because the loop ends at a ) met at depth 0.
        depth -= OneIf(c == ')');
        if (c == ',' && depth == 0) {
            // Fields beyond the fourth are counted but not stored, which keeps the array from
            // overrunning and lets the message give the true count.
            if (count < FieldCount) {
                fields[count] = WithoutParentheses(arguments.substr(start, close - start));
            }
            ++count;
            start = close + 1;
        }
    }
    if (close == arguments.size()) {
        problem = CannotRead(text, ": no ) closes CTL_CODE(");
        return false;
    }
    // No comma ends the last field, so it is stored here. The count is then at least 1, even for
    // CTL_CODE().
    if (count < FieldCount) {
        fields[count] = WithoutParentheses(arguments.substr(start, close - start));
    }
    ++count;
    std::string_view rest = TrimmedBlanks(arguments.substr(close + 1));
    if (!rest.empty() && rest.front() == ';') {
        rest = TrimmedBlanks(rest.substr(1));
    }
    if (!rest.empty()) {
        problem = CannotRead(rest, " after CTL_CODE(...), which only a ; may follow");
        return false;
    }
    // With fewer than four, the later entries of fields were never set, so a caller must not use
    // them after a refusal.
    if (count != FieldCount) {
        problem = "takes four fields: DEVICE FUNCTION METHOD ACCESS, and the CTL_CODE(...) given has " +
                  std::to_string(count);
        return false;
    }
    return true;
}

}  // namespace

PastedText SplitCtlCodeText(std::string_view text, std::string& read, FieldTexts& fields, std::string& problem)
{
    // No field holds a /*, so one that nothing ends is the problem of any text.
    const std::string joined = JoinedLines(text);
    const std::size_t unended = WithoutComments(joined, read);
    if (unended != std::string_view::npos) {
        // The offset counts in joined: in read, where comments have shrunk to blanks, it would
        // point elsewhere.
        problem = CannotRead(TrimmedBlanks(std::string_view(joined).substr(unended)), ": no */ ends the comment");
        return PastedText::NotUnderstood;
    }
    // A view of read and not of joined, which is gone when this returns.
    std::string_view macro = TrimmedBlanks(read);
    if (!macro.empty() && macro.front() == '#') {
        if (!TakeDefine(macro, problem)) {
            return PastedText::NotUnderstood;
        }
    } else if (!StartsWithInAnyCase(macro, Macro)) {
        return PastedText::NoMacro;
    }
    return SplitMacro(macro, fields, problem) ? PastedText::Fields : PastedText::NotUnderstood;
}
