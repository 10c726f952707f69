#include "files/mapped_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file cut while it is scanned: on Linux its lost pages would end the process with SIGBUS;
// Windows refuses to cut a file while a view of it is mapped.
TEST(MappedFile, AFileCutWhileItIsMappedIsToldAndItsLostPagesReadAsZeros)
{
    const fs::path path =
        fs::temp_directory_path() /
        ("quelvant-mapped-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::size_t size = LargestReadFile + (1U << 20U);
    {
        std::ofstream out(path, std::ios::binary);
        const std::vector<char> bytes(size, 0x5A);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    MappedFile file{};
    std::vector<std::uint8_t> buffer;
    ASSERT_EQ(MapFile(path.u8string(), file, buffer), 0);
    ASSERT_NE(file.view, nullptr) << "a file this large is mapped, not read";
    ASSERT_EQ(file.size, size);

    std::error_code cut;
    fs::resize_file(path, 4096, cut);
#if defined(_WIN32)
    EXPECT_TRUE(cut) << "Windows let a mapped file be cut";
    EXPECT_EQ(file.bytes[size - 1], 0x5A);
    EXPECT_EQ(UnmapFile(file), 0);
#else
    ASSERT_FALSE(cut) << cut.message();
    EXPECT_EQ(file.bytes[0], 0x5A);
    EXPECT_EQ(file.bytes[size - 1], 0);
    EXPECT_EQ(UnmapFile(file), FileShrank);
    // The next mapping starts unmarked.
    fs::resize_file(path, size);
    ASSERT_EQ(MapFile(path.u8string(), file, buffer), 0);
    EXPECT_EQ(file.bytes[size - 1], 0);
    EXPECT_EQ(UnmapFile(file), 0);
#endif
    fs::remove(path);
}

}  // namespace
