// The names a driver hands to IoCreateDevice come from its image, so they are as hostile as the
// rest of it: a static UNICODE_STRING whose Buffer points outside the image, past the end of its
// section, or whose Length is longer than any name is a name the scan cannot follow, never a
// crash or a text read from beyond the image; a well-formed one is read to its Length.
#include "scan.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An x86 DriverEntry that creates one device named by the static UNICODE_STRING at NameAt.
constexpr std::uint32_t ImageBase = 0x10000000;
constexpr std::uint32_t NameAt = SpareAt;         // UNICODE_STRING: Length, MaximumLength, Buffer
constexpr std::uint32_t TextAt = SpareAt + 0x10;  // the UTF-16 text
constexpr std::uint32_t RdataEnd = RdataRva + RdataSize;

Bytes DriverCreatingDeviceNamed()
{
    Bytes bytes = BuildImage(false);
    PutText(bytes, Rdata(DllNameAt), "ntoskrnl.exe");
    PutText(bytes, Rdata(HintNameAt) + 2, "IoCreateDevice");
    const std::uint32_t name = ImageBase + RdataAt(NameAt);
    const std::uint32_t iat = ImageBase + RdataAt(IatAt);
    const Bytes code = {
        0x6A,
        0x00,  // push 0: DeviceObject
        0x6A,
        0x00,  // push 0: Exclusive
        0x6A,
        0x00,  // push 0: DeviceCharacteristics
        0x6A,
        0x22,  // push FILE_DEVICE_UNKNOWN
        0x68,
        static_cast<std::uint8_t>(name),
        static_cast<std::uint8_t>(name >> 8),
        static_cast<std::uint8_t>(name >> 16),
        static_cast<std::uint8_t>(name >> 24),  // push DeviceName
        0x6A,
        0x00,  // push 0: DeviceExtensionSize
        0xFF,
        0x74,
        0x24,
        0x1C,  // push [esp+0x1C]: the driver object
        0xFF,
        0x15,
        static_cast<std::uint8_t>(iat),
        static_cast<std::uint8_t>(iat >> 8),
        static_cast<std::uint8_t>(iat >> 16),
        static_cast<std::uint8_t>(iat >> 24),  // call [IoCreateDevice]
        0xC2,
        0x08,
        0x00,  // ret 8
    };
    std::copy(code.begin(), code.end(), bytes.begin() + TextRaw);
    // No relocation lands in the code above.
    Put32(bytes, DirectoryEntry(bytes, 5) + 4, 0);
    return bytes;
}

SurfaceText NameOfTheDevice(const Bytes& bytes)
{
    const Loaded loaded = Load(bytes);
    EXPECT_TRUE(loaded.ok) << loaded.error.reason;
    const ScanResult result = ScanImage(loaded.image);
    EXPECT_EQ(result.surface.devices.size(), 1U);
    return result.surface.devices.empty() ? SurfaceText{} : result.surface.devices[0].name;
}

void PutWide(Bytes& bytes, std::size_t at, const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        Put16(bytes, at + 2 * i, text[i]);
    }
}

TEST(Surface, AStaticNameIsReadToItsLengthAndNoFurther)
{
    const struct {
        const char* what;
        std::uint32_t length;  // in bytes, as UNICODE_STRING counts
        std::uint32_t buffer;  // a virtual address
        TextForm form;
        std::u16string text;
    } cases[] = {
        {"well formed", 14, ImageBase + RdataAt(TextAt), TextForm::Constant, u"\\Device"},
        {"shorter than its text", 4, ImageBase + RdataAt(TextAt), TextForm::Constant, u"\\D"},
        {"an odd length, its last byte no character", 5, ImageBase + RdataAt(TextAt), TextForm::Constant, u"\\D"},
        {"empty", 0, ImageBase + RdataAt(TextAt), TextForm::Constant, u""},
        {"its buffer outside the image", 14, ImageBase + 0x100000, TextForm::Unknown, u""},
        {"its buffer below the image", 14, 0x1000, TextForm::Unknown, u""},
        {"running past the section", 64, ImageBase + RdataEnd - 16, TextForm::Unknown, u""},
        {"longer than any name", 0xFFFE, ImageBase + RdataAt(TextAt), TextForm::Unknown, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = DriverCreatingDeviceNamed();
        Put16(bytes, Rdata(NameAt), c.length);
        Put16(bytes, Rdata(NameAt) + 2, c.length);
        Put32(bytes, Rdata(NameAt) + 4, c.buffer);
        PutWide(bytes, Rdata(TextAt), u"\\Device\\Hostile");
        const SurfaceText name = NameOfTheDevice(bytes);
        EXPECT_EQ(name.form, c.form);
        EXPECT_EQ(name.text, c.text);
    }
}

TEST(Surface, ALoneSurrogateInANameIsKeptAsTheImageHoldsIt)
{
    Bytes bytes = DriverCreatingDeviceNamed();
    Put16(bytes, Rdata(NameAt), 8);
    Put32(bytes, Rdata(NameAt) + 4, ImageBase + RdataAt(TextAt));
    PutWide(bytes, Rdata(TextAt),
            u"A\xD800"
            u"B\xDC00");
    const SurfaceText name = NameOfTheDevice(bytes);
    EXPECT_EQ(name.form, TextForm::Constant);
    EXPECT_EQ(name.text, u"A\xD800"
                         u"B\xDC00");
}

}  // namespace
