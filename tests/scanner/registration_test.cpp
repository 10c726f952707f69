// A driver that hands its requests to a library through a routine the analysis does not follow,
// or registers its own routines with one where the walk finds none, says so, so that its result
// reads as possibly incomplete; an image that only names such a routine without being a driver
// does not. The library itself, which exports the routine, is read through it.
#include "scan.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr std::uint16_t SubsystemNative = 1;

TEST(ScanImage, ADriverThatRegistersThroughAClassLibrarySaysItsCodesMayBeMissing)
{
    const struct {
        const char* dll;
        const char* import;
        const char* note;
    } cases[] = {
        {"SCSIPORT.SYS", "ScsiPortInitialize",
         "the driver hands requests to a library through ScsiPortInitialize (SCSIPORT.SYS); the codes of the "
         "routines it registers there are not followed"},
        // Imported, and never called with a record the walk reads.
        {"CLASSPNP.SYS", "ClassInitialize",
         "the driver hands requests to a library through ClassInitialize; the routines it registers there were not "
         "found"},
    };
    for (const auto& c : cases) {
        for (const bool driver : {true, false}) {
            SCOPED_TRACE(std::string(c.import) + (driver ? " in a driver" : " in a DLL"));
            Bytes bytes = BuildImage(true);
            PutText(bytes, Rdata(DllNameAt), c.dll);
            PutText(bytes, Rdata(HintNameAt) + 2, c.import);
            if (driver) {
                Put16(bytes, Optional + 68, SubsystemNative);
            }
            const Loaded loaded = Load(bytes);
            ASSERT_TRUE(loaded.ok) << loaded.error.reason;
            const ScanResult result = ScanImage(loaded.image);
            EXPECT_EQ(std::count(result.notes.begin(), result.notes.end(), c.note), driver ? 1 : 0);
        }
    }
}

// A library exports what its clients call: ScsiPortInitialize(DriverObject, ...) stores the
// library's own dispatch routine into the client's driver object, and ClassDeviceControl and
// ClassInternalIoControl are called with the client's requests. Scanning the library reads the
// codes of those routines; an export by any other name is not read as one of them.
TEST(ScanImage, ALibraryIsReadThroughTheRoutinesItExportsToItsClients)
{
    const Bytes registration = {
        0x8B, 0x44, 0x24, 0x04,                    // mov eax, [esp+4]: the driver object
        0xC7, 0x40, 0x70, 0x40, 0x10, 0x00, 0x10,  // mov [eax+0x70], 0x10001040: MajorFunction[14]
        0xC2, 0x10, 0x00,                          // ret 16
    };
    const Bytes dispatch = {
        0x8B, 0x44, 0x24, 0x08,        // mov eax, [esp+8]: the IRP
        0x8B, 0x40, 0x60,              // mov eax, [eax+0x60]: its current stack location
        0x8B, 0x40, 0x0C,              // mov eax, [eax+0xC]: IoControlCode
        0x3D, 0x0C, 0x10, 0x04, 0x00,  // cmp eax, 0x4100C
        0x75, 0x05,                    // jne fail
        0x31, 0xC0, 0xC2, 0x08, 0x00,  // xor eax, eax; ret 8
        0xB8, 0x10, 0x00, 0x00, 0xC0,  // fail: mov eax, STATUS_INVALID_DEVICE_REQUEST
        0xC2, 0x08, 0x00,              // ret 8
    };
    const Bytes entry = {0x31, 0xC0, 0xC2, 0x08, 0x00};  // DriverEntry: xor eax, eax; ret 8
    struct Case {
        const char* name;
        std::uint32_t exported;  // into .text: the registration routine at 0, the dispatch one at 0x40
        MajorFunction major;     // None: nothing found
    };
    const Case cases[] = {
        {"ScsiPortInitialize", 0, MajorFunction::DeviceControl},
        {"ScsiPortNotify", 0, MajorFunction::None},
        {"ClassDeviceControl", 0x40, MajorFunction::DeviceControl},
        {"ClassInternalIoControl", 0x40, MajorFunction::InternalDeviceControl},
        {"ClassDeviceControlEx", 0x40, MajorFunction::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = BuildImage(false);
        Put16(bytes, Optional + 68, SubsystemNative);
        Put32(bytes, Optional + 16, TextRva + 0x80);
        std::copy(registration.begin(), registration.end(), bytes.begin() + TextRaw);
        std::copy(dispatch.begin(), dispatch.end(), bytes.begin() + TextRaw + 0x40);
        std::copy(entry.begin(), entry.end(), bytes.begin() + TextRaw + 0x80);
        Put32(bytes, Rdata(ExportAddressesAt), TextRva + c.exported);
        PutText(bytes, Rdata(ExportNameAt), c.name);
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        const ScanResult result = ScanImage(loaded.image);
        ASSERT_EQ(result.findings.size(), c.major == MajorFunction::None ? 0U : 1U);
        if (c.major != MajorFunction::None) {
            EXPECT_EQ(result.findings[0].code, 0x4100CU);
            EXPECT_EQ(result.findings[0].use, CodeUse::Handled);
            EXPECT_EQ(result.findings[0].major, c.major);
        }
    }
}

}  // namespace
