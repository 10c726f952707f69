// Reads the built program's own resources and imports, byte for byte.
#include "resource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::wstring g_ProgramPath;
std::wstring g_OtherResourcesPath;  // the script compiled by the other resource compiler
HMODULE g_Program;                  // the program, opened as a data file

constexpr WORD ChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
constexpr WORD EnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

class ProgramResources : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_Program = LoadLibraryExW(g_ProgramPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(g_Program, nullptr) << "cannot open the program, error " << GetLastError();
    }

    static std::vector<std::uint8_t> Resource(LPCWSTR type, LPCWSTR name, WORD language)
    {
        HRSRC found = FindResourceExW(g_Program, type, name, language);
        if (found == nullptr) {
            return {};
        }
        const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(g_Program, found)));
        return {data, data + SizeofResource(g_Program, found)};
    }
};

// Builds a resource's expected bytes in the layout Windows reads them in.
struct Bytes {
    std::vector<std::uint8_t> data;

    void Word(unsigned value) { Raw(static_cast<std::uint16_t>(value)); }
    void Dword(std::uint32_t value) { Raw(value); }
    void Byte(unsigned value) { data.push_back(static_cast<std::uint8_t>(value)); }
    void Text(const wchar_t* text)
    {
        do {
            Word(static_cast<std::uint16_t>(*text));
        } while (*text++ != 0);
    }
    void AlignToDword()
    {
        while (data.size() % 4 != 0) {
            Byte(0);
        }
    }
    template <typename T> void Raw(T value)
    {
        std::uint8_t raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        data.insert(data.end(), raw, raw + sizeof value);
    }
};

struct TemplateControl {
    WORD classAtom;  // 0x80 button, 0x81 edit, 0x82 static
    DWORD id;
    const wchar_t* text;
    short x, y, width, height;
    DWORD style;
};

const TemplateControl Controls[] = {
    {0x80, 0xFFFFFFFF, L"IOCTL VALUE(hex)", 7, 7, 170, 28, 0x50000007},
    {0x80, IDOK, L"Decode", 122, 16, 48, 14, 0x50010001},
    {0x81, IDC_VALUE, L"", 14, 17, 103, 12, 0x50810080},
    {0x80, 0xFFFFFFFF, L"IOCTL decodes ", 7, 37, 170, 68, 0x50000007},
    {0x82, 0xFFFFFFFF, L"Device:", 13, 50, 29, 8, 0x50020000},
    {0x81, IDC_DEVICE, L"", 55, 47, 115, 12, 0x50810880},
    {0x82, 0xFFFFFFFF, L"Function:", 14, 64, 37, 8, 0x50020000},
    {0x81, IDC_FUNCTION, L"", 55, 61, 115, 12, 0x50810880},
    {0x82, 0xFFFFFFFF, L"Access:", 14, 78, 29, 8, 0x50020000},
    {0x81, IDC_ACCESS, L"", 55, 75, 115, 12, 0x50810880},
    {0x82, 0xFFFFFFFF, L"Method:", 14, 91, 29, 8, 0x50020000},
    {0x81, IDC_METHOD, L"", 55, 89, 115, 12, 0x50810880},
};

std::vector<std::uint8_t> ExpectedDialogTemplate()
{
    Bytes t;
    t.Word(1);
    t.Word(0xFFFF);  // DLGTEMPLATEEX
    t.Dword(0);      // help id
    t.Dword(0);      // extended style
    t.Dword(0x80CA08C0);
    t.Word(std::size(Controls));
    t.Word(0);
    t.Word(0);
    t.Word(184);
    t.Word(111);
    t.Word(0);  // no menu
    t.Word(0);  // the standard dialog class
    t.Text(L"QUELVANT");
    t.Word(9);
    t.Word(400);
    t.Byte(0);    // not italic
    t.Byte(134);  // GB2312
    t.Text(L"\u5B8B\u4F53");
    for (const TemplateControl& c : Controls) {
        t.AlignToDword();
        t.Dword(0);  // help id
        t.Dword(0);  // extended style
        t.Dword(c.style);
        for (short value : {c.x, c.y, c.width, c.height}) {
            t.Raw(value);
        }
        t.Dword(c.id);
        t.Word(0xFFFF);
        t.Word(c.classAtom);
        t.Text(c.text);
        t.Word(0);  // no creation data
    }
    return t.data;
}

TEST_F(ProgramResources, DialogTemplateIsExactlyTheDesignedOne)
{
    const std::vector<std::uint8_t> actual = Resource(RT_DIALOG, MAKEINTRESOURCEW(IDD_MAIN), ChinesePrc);
    const std::vector<std::uint8_t> expected = ExpectedDialogTemplate();
    ASSERT_FALSE(actual.empty()) << "no dialog 101 in Chinese (PRC)";
    std::size_t differs = 0;
    while (differs < actual.size() && differs < expected.size() && actual[differs] == expected[differs]) {
        ++differs;
    }
    EXPECT_EQ(differs, expected.size()) << "first difference at byte " << differs;
    // The resource compiler may pad the last control to a DWORD boundary.
    EXPECT_LE(actual.size(), (expected.size() + 3) / 4 * 4);
}

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInResource;
    WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, IconGroupHoldsEverySizeInEveryDepthAndAPng)
{
    const std::vector<std::uint8_t> group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_MAIN), ChinesePrc);
    ASSERT_GE(group.size(), 6U) << "no icon group 5 in Chinese (PRC)";
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[1], 1) << "not an icon group";
    ASSERT_EQ(group.size(), 6 + header[2] * sizeof(IconGroupEntry));

    std::set<std::tuple<int, int, int>> expected;  // size, bits per pixel, palette colours
    for (int size : {16, 24, 32, 48, 64}) {
        expected.insert({size, 4, 16});
        expected.insert({size, 8, 0});
        expected.insert({size, 32, 0});
    }
    expected.insert({256, 32, 0});
    std::set<std::tuple<int, int, int>> actual;
    for (WORD i = 0; i < header[2]; ++i) {
        IconGroupEntry entry{};
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        const int size = entry.width == 0 ? 256 : entry.width;
        SCOPED_TRACE(testing::Message() << size << " pixels, " << entry.bitCount << " bits");
        actual.insert({size, entry.bitCount, entry.colourCount});
        EXPECT_EQ(entry.width, entry.height);

        const std::vector<std::uint8_t> image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id), ChinesePrc);
        ASSERT_EQ(image.size(), entry.bytesInResource);
        if (size == 256) {
            EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0) << "the 256-pixel image is not a PNG";
            continue;
        }
        BITMAPINFOHEADER bitmap{};
        std::memcpy(&bitmap, image.data(), sizeof bitmap);
        EXPECT_EQ(bitmap.biWidth, size);
        EXPECT_EQ(bitmap.biHeight, 2 * size) << "image and mask";
        EXPECT_EQ(bitmap.biBitCount, entry.bitCount);
    }
    EXPECT_EQ(actual, expected);
}

TEST_F(ProgramResources, ManifestAsksOnlyToRunAsInvoker)
{
    const std::vector<std::uint8_t> bytes = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1), EnglishUs);
    ASSERT_FALSE(bytes.empty()) << "no manifest 1 in English (United States)";
    const std::string manifest(bytes.begin(), bytes.end());
    EXPECT_NE(manifest.find(R"(level="asInvoker")"), std::string::npos);
    EXPECT_NE(manifest.find(R"(uiAccess="false")"), std::string::npos);
    // A dependency on an assembly that is not installed would stop the program from starting;
    // the runtime is linked in, so there is none to name. No common controls 6, no DPI entry.
    for (const char* absent : {"dependency", "compatibility", "dpiAware", "Common-Controls", "windowsSettings"}) {
        EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
    }
}

BOOL CALLBACK CollectTypeProc(HMODULE /*module*/, LPWSTR type, LONG_PTR lParam)
{
    reinterpret_cast<std::set<ULONG_PTR>*>(lParam)->insert(reinterpret_cast<ULONG_PTR>(type));
    return TRUE;
}

TEST_F(ProgramResources, HoldsNothingButDialogIconsAndManifest)
{
    std::set<ULONG_PTR> types;
    EnumResourceTypesW(g_Program, CollectTypeProc, reinterpret_cast<LONG_PTR>(&types));
    const std::set<ULONG_PTR> expected = {reinterpret_cast<ULONG_PTR>(RT_ICON), reinterpret_cast<ULONG_PTR>(RT_DIALOG),
                                          reinterpret_cast<ULONG_PTR>(RT_GROUP_ICON),
                                          reinterpret_cast<ULONG_PTR>(RT_MANIFEST)};
    EXPECT_EQ(types, expected);
}

// One resource of a .res file: its type and name (each an ordinal or a text), language and
// bytes. The file's own flags are left aside: an executable keeps none of them.
struct CompiledResource {
    std::wstring type;  // "#n" for an ordinal, as FindResource takes it too
    std::wstring name;
    WORD language;
    std::vector<std::uint8_t> data;
};

std::vector<CompiledResource> ReadResFile(const std::vector<std::uint8_t>& file)
{
    std::vector<CompiledResource> resources;
    std::size_t at = 0;
    auto word = [&file](std::size_t offset) {
        WORD value = 0;
        std::memcpy(&value, file.data() + offset, sizeof value);
        return value;
    };
    auto identifier = [&](std::size_t& offset) {
        if (word(offset) == 0xFFFF) {
            offset += 4;
            return L"#" + std::to_wstring(word(offset - 2));
        }
        std::wstring text;
        for (; word(offset) != 0; offset += 2) {
            text += static_cast<wchar_t>(word(offset));
        }
        offset += 2;
        return text;
    };
    while (at + 8 <= file.size()) {
        DWORD dataSize = 0;
        DWORD headerSize = 0;
        std::memcpy(&dataSize, file.data() + at, sizeof dataSize);
        std::memcpy(&headerSize, file.data() + at + 4, sizeof headerSize);
        std::size_t field = at + 8;
        CompiledResource resource;
        resource.type = identifier(field);
        resource.name = identifier(field);
        field = (field + 3) / 4 * 4 + 6;  // DataVersion and MemoryFlags, then LanguageId
        resource.language = word(field);
        const auto* data = file.data() + at + headerSize;
        resource.data.assign(data, data + dataSize);
        if (!(dataSize == 0 && resource.type == L"#0")) {  // the file's empty first entry
            resources.push_back(resource);
        }
        at = (at + headerSize + dataSize + 3) / 4 * 4;
    }
    return resources;
}

BOOL CALLBACK CountLanguageProc(HMODULE /*module*/, LPCWSTR /*type*/, LPCWSTR /*name*/, WORD /*language*/,
                                LONG_PTR lParam)
{
    ++*reinterpret_cast<std::size_t*>(lParam);
    return TRUE;
}

BOOL CALLBACK CountNameProc(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR lParam)
{
    EnumResourceLanguagesW(module, type, name, CountLanguageProc, lParam);
    return TRUE;
}

BOOL CALLBACK CountTypeProc(HMODULE module, LPWSTR type, LONG_PTR lParam)
{
    EnumResourceNamesW(module, type, CountNameProc, lParam);
    return TRUE;
}

TEST_F(ProgramResources, AreByteForByteWhatTheOtherResourceCompilerMakesOfTheScript)
{
    HANDLE file =
        CreateFileW(g_OtherResourcesPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot open the other compiler's resources";
    std::vector<std::uint8_t> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
    CloseHandle(file);

    const std::vector<CompiledResource> others = ReadResFile(bytes);
    for (const CompiledResource& other : others) {
        SCOPED_TRACE(testing::Message() << "type " << std::string(other.type.begin(), other.type.end()) << ", name "
                                        << std::string(other.name.begin(), other.name.end()));
        EXPECT_EQ(Resource(other.type.c_str(), other.name.c_str(), other.language), other.data);
    }
    std::size_t programResources = 0;
    EnumResourceTypesW(g_Program, CountTypeProc, reinterpret_cast<LONG_PTR>(&programResources));
    EXPECT_EQ(programResources, others.size());
    EXPECT_EQ(others.size(), 19U) << "the dialog, the manifest, the icon group and its 16 images";
}

// A clean Windows has only its own DLLs; the runtime must be linked in.
TEST(ProgramImports, NeedOnlyDllsOfWindowsItself)
{
    HMODULE image = LoadLibraryExW(g_ProgramPath.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    const auto* base = reinterpret_cast<const std::uint8_t*>(reinterpret_cast<ULONG_PTR>(image) & ~ULONG_PTR{3});
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::set<std::string> dlls;
    bool replacesWindowProcedure = false;
    for (const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        std::string name = reinterpret_cast<const char*>(base + import->Name);
        for (char& c : name) {
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        }
        dlls.insert(name);
        for (const auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) {
                continue;
            }
            const char* function = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData)->Name;
            // 32-bit user32 has no SetWindowLongPtrW; there it is SetWindowLongW.
            replacesWindowProcedure |=
                std::strcmp(function, sizeof(void*) == 4 ? "SetWindowLongW" : "SetWindowLongPtrW") == 0;
        }
    }
    const std::set<std::string> windowsOwn = {"kernel32.dll", "user32.dll", "msvcrt.dll"};
    for (const std::string& dll : dlls) {
        EXPECT_EQ(windowsOwn.count(dll), 1U) << dll << " is not part of Windows";
    }
    EXPECT_TRUE(replacesWindowProcedure);
    FreeLibrary(image);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: resource_test PROGRAM OTHER-COMPILERS.res [gtest options]\n");
        return 2;
    }
    g_ProgramPath = argv[1];
    g_OtherResourcesPath = argv[2];
    return RUN_ALL_TESTS();
}
