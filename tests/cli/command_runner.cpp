#include "command_runner.h"

#include "run_ioctl_code.h"
#include "temporary_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define fileno _fileno
#endif

namespace {

std::string ReadAll(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char chunk[4096];
    for (std::size_t count; (count = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, count);
    }
    return text;
}

}  // namespace

CommandRun RunWith(std::vector<const char*> arguments, const std::string& input)
{
    std::FILE* in = OpenTemporaryFile();
    std::FILE* out = OpenTemporaryFile();
    std::FILE* err = OpenTemporaryFile();
    if (in == nullptr || out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary file for the program's streams";
        return {-1, "", ""};
    }
    std::fwrite(input.data(), 1, input.size(), in);
    std::fflush(in);
    std::rewind(in);
    arguments.insert(arguments.begin(), "ioctl-code");
    const int status =
        RunIoctlCode(static_cast<int>(arguments.size()), arguments.data(), fileno(in), fileno(out), fileno(err));
    CommandRun run{status, ReadAll(out), ReadAll(err)};
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return run;
}

std::string Utf16(std::u16string_view text, bool little, bool mark)
{
    std::string bytes = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char16_t unit : text) {
        const auto low = static_cast<char>(unit & 0xFF);
        const auto high = static_cast<char>(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}
