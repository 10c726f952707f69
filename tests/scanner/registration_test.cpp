// A driver that hands its requests to a class library through a routine the analysis does not
// follow says so, so that its result reads as possibly incomplete; an image that only names
// such a routine without being a driver does not.
#include "scan.h"
#include "test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr std::uint16_t SubsystemNative = 1;

TEST(ScanImage, ADriverThatRegistersThroughAClassLibrarySaysItsCodesMayBeMissing)
{
    for (const bool driver : {true, false}) {
        SCOPED_TRACE(driver ? "a driver" : "a DLL");
        Bytes bytes = BuildImage(true);
        PutText(bytes, Rdata(DllNameAt), "CLASSPNP.SYS");
        PutText(bytes, Rdata(HintNameAt) + 2, "ClassInitialize");
        if (driver) {
            Put16(bytes, Optional + 68, SubsystemNative);
        }
        const Loaded loaded = Load(bytes);
        ASSERT_TRUE(loaded.ok) << loaded.error.reason;
        const ScanResult result = ScanImage(loaded.image);
        const std::string note = "the driver hands requests to a library through ClassInitialize (CLASSPNP.SYS); the "
                                 "codes of the routines it registers there are not followed";
        EXPECT_EQ(std::count(result.notes.begin(), result.notes.end(), note), driver ? 1 : 0);
    }
}

}  // namespace
