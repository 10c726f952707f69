#include "ioctl_code.h"

#include "ioctl_decoder.h"

#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr const char* Usage = "Usage: ioctl-code decode [--json] [CODE... | -]\n"
                              "       ioctl-code encode [--json] DEVICE FUNCTION ACCESS METHOD\n"
                              "       ioctl-code --help | --version\n";

constexpr const char* Help = "\n"
                             "Decodes Windows I/O control codes into their fields, or builds one from its fields as\n"
                             "the driver kit's CTL_CODE macro does.\n"
                             "\n"
                             "decode   Each CODE, or with none (or -) each line of standard input, is 1 to 8\n"
                             "         hexadecimal digits, optionally as 0x... or ...h, with blanks around. One line\n"
                             "         a code, tab-separated: code, device type, function, access, method, and the\n"
                             "         Common (vendor device type) and Custom (vendor function) bits.\n"
                             "encode   DEVICE: a device type name, FILE_DEVICE_ optional, or a number up to 0xFFFF.\n"
                             "         FUNCTION: a number up to 0xFFF. ACCESS: FILE_ANY_ACCESS, FILE_READ_ACCESS,\n"
                             "         FILE_WRITE_ACCESS, read and write joined by |, or 0 to 3. METHOD: a METHOD_\n"
                             "         name or 0 to 3. Numbers are decimal, or hexadecimal as 0x... or ...h.\n"
                             "         Prints the code.\n"
                             "--json   One JSON object a line instead of text.\n"
                             "\n"
                             "Exit status: 0; 1 if any input was refused; 2 for a usage error.\n";

constexpr std::size_t OutputCapacity = std::size_t{64} * 1024;
constexpr std::size_t InputCapacity = std::size_t{64} * 1024;
// A longer line is refused whatever it holds, and quoted only by its first characters.
constexpr std::size_t LongestLine = 256;
constexpr std::size_t LongestQuote = 64;

void WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
#if defined(_WIN32)
        const int written = _write(fd, data, static_cast<unsigned>(size));
#else
        const ssize_t written = write(fd, data, size);
#endif
        if (written <= 0) {
            return;  // a closed pipe: nobody is left to read
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::size_t ReadSome(int fd, char* buffer, std::size_t size)
{
#if defined(_WIN32)
    const int count = _read(fd, buffer, static_cast<unsigned>(size));
#else
    const ssize_t count = read(fd, buffer, size);
#endif
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void WriteText(int fd, std::string_view text)
{
    WriteAll(fd, text.data(), text.size());
}

// Output is gathered and written whenever the program is about to wait for input, so a
// batch goes out in large writes and an interactive line is answered at once.
struct Session {
    int output;
    int errors;
    bool json;
    bool refused;
    std::size_t pending;
    char buffer[OutputCapacity];
};

void Flush(Session& session)
{
    WriteAll(session.output, session.buffer, session.pending);
    session.pending = 0;
}

void AppendCodeLine(Session& session, std::uint32_t code)
{
    if (session.pending + LineCapacity > OutputCapacity) {
        Flush(session);
    }
    char* line = session.buffer + session.pending;
    session.pending += session.json ? FormatJsonLine(code, line) : FormatTextLine(code, line);
}

// Quotes input in ASCII: printable characters as they are, every other byte as \xNN.
std::string Quoted(std::string_view text)
{
    const bool cut = text.size() > LongestQuote;
    std::string quoted = "\"";
    for (char c : text.substr(0, LongestQuote)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            quoted += c;
        } else {
            const char hex[] = {'\\', 'x', "0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 0xF]};
            quoted.append(hex, sizeof hex);
        }
    }
    return quoted + (cut ? "...\"" : "\"");
}

// Where an input came from: "line N" of standard input or "argument N".
struct Place {
    const char* kind;
    std::size_t number;
};

void Refuse(Session& session, Place place, std::string_view text)
{
    Flush(session);  // keeps the messages in order with the output before them
    WriteText(session.errors, "ioctl-code: " + std::string(place.kind) + " " + std::to_string(place.number) + ": " +
                                  Quoted(text) +
                                  " is not a control code (1 to 8 hexadecimal digits, optionally 0x... or ...h)\n");
    session.refused = true;
}

void DecodeText(Session& session, std::string_view text, Place place)
{
    std::uint32_t code = 0;
    if (text.size() <= LongestLine && ParseStrictCode(text, code)) {
        AppendCodeLine(session, code);
    } else {
        Refuse(session, place, text);
    }
}

// One code a line, in constant memory: a line found longer than LongestLine before its end
// has been read is refused then, and the rest of it skipped.
void DecodeStream(Session& session, int input)
{
    static char buffer[InputCapacity];
    std::size_t kept = 0;
    std::size_t lineNumber = 0;
    bool skippingLongLine = false;
    for (;;) {
        Flush(session);
        const std::size_t count = ReadSome(input, buffer + kept, InputCapacity - kept);
        const std::size_t end = kept + count;
        std::size_t start = 0;
        for (const char* feed = static_cast<const char*>(std::memchr(buffer + kept, '\n', end - kept)); feed != nullptr;
             feed = static_cast<const char*>(std::memchr(buffer + start, '\n', end - start))) {
            const auto i = static_cast<std::size_t>(feed - buffer);
            if (!skippingLongLine) {
                DecodeText(session, {buffer + start, i - start}, {"line", ++lineNumber});
            }
            skippingLongLine = false;
            start = i + 1;
        }
        if (count == 0) {  // the end: a last line without a line feed still counts
            if (end > start && !skippingLongLine) {
                DecodeText(session, {buffer + start, end - start}, {"line", ++lineNumber});
            }
            break;
        }
        kept = end - start;
        if (kept > LongestLine && !skippingLongLine) {
            Refuse(session, {"line", ++lineNumber}, {buffer + start, kept});
            skippingLongLine = true;
        }
        if (skippingLongLine) {
            kept = 0;
        } else {
            std::memmove(buffer, buffer + start, kept);
        }
    }
}

int UsageError(int errors, const std::string& problem)
{
    WriteText(errors, "ioctl-code: " + problem + "\n" + Usage);
    return 2;
}

}  // namespace

int RunIoctlCode(int argc, const char* const* argv, int input, int output, int errors)
{
    InitDeviceTypeNames();
    InitOutputNames();
    static Session session;
    session = {};
    session.output = output;
    session.errors = errors;

    std::vector<std::string_view> words;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnd || word.size() < 2 || word.substr(0, 2) != "--") {
            words.push_back(word);
        } else if (word == "--") {
            optionsEnd = true;
        } else if (word == "--json") {
            session.json = true;
        } else if (word == "--help") {
            WriteText(output, std::string(Usage) + Help);
            return 0;
        } else if (word == "--version") {
            WriteText(output, "ioctl-code " IOCTL_CODE_VERSION "\n");
            return 0;
        } else {
            return UsageError(errors, "unknown option " + std::string(word));
        }
    }
    if (words.empty()) {
        return UsageError(errors, "no command given");
    }

    if (words[0] == "encode") {
        if (words.size() != 5) {
            return UsageError(errors, "encode takes four fields: DEVICE FUNCTION ACCESS METHOD");
        }
        const std::string_view fields[4] = {words[1], words[2], words[3], words[4]};
        std::uint32_t code = 0;
        std::string error;
        if (!EncodeIoctlCode(fields, code, error)) {
            WriteText(errors, "ioctl-code: " + error + "\n");
            return 1;
        }
        session.pending = session.json ? FormatJsonLine(code, session.buffer) : FormatCodeLine(code, session.buffer);
        Flush(session);
        return 0;
    }
    if (words[0] != "decode") {
        return UsageError(errors, "unknown command " + std::string(words[0]));
    }
    if (words.size() == 1) {
        DecodeStream(session, input);
    }
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "-") {
            DecodeStream(session, input);
        } else {
            DecodeText(session, words[i], {"argument", i});
        }
    }
    Flush(session);
    return session.refused ? 1 : 0;
}
