#include "fields/device_types.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct HeaderDeviceType {
    std::string_view constant;
    std::uint32_t value;
    const char* header;
};

constexpr HeaderDeviceType HeaderDeviceTypes[] = {
#define HEADER_DEVICE_TYPE(name, value, header, unit) {#name, value, header},
#include "header_device_types.inc"
#undef HEADER_DEVICE_TYPE
};

constexpr std::string_view Prefix = "FILE_DEVICE_";

// The headers' constants that do not name the companion's type at their value, each with
// the name the companion gives that value (none: no type) and why.
struct Difference {
    std::string_view constant;
    const char* companionName;
    const char* why;
};

constexpr Difference Differences[] = {
    {"FILE_DEVICE_DOT4", "FIPS", "the IEEE 1284.4 printer stack's type (ddk/d4drvif.h), FILE_DEVICE_FIPS's value"},
    {"FILE_DEVICE_USB", "UNKNOWN", "usbiodef.h's other name for FILE_DEVICE_UNKNOWN, which USB drivers use"},
    {"FILE_DEVICE_IS_MOUNTED", "TAPE_FILE_SYSTEM", "a device characteristic (ddk/wdm.h), not a type"},
    {"FILE_DEVICE_SECURE_OPEN", nullptr, "a device characteristic (ddk/wdm.h), not a type"},
};

// The companion's names for types newer than these headers.
constexpr std::string_view NotInTheseHeaders[] = {"FABRIC_NVME", "SVM", "HARDWARE_ACCELERATOR", "I3C"};

std::string NameOf(std::uint32_t value)
{
    return std::string(value <= 0xFFFF ? DeviceTypeName(static_cast<std::uint16_t>(value)) : std::string_view{});
}

const HeaderDeviceType* HeaderConstant(std::string_view constant)
{
    for (const HeaderDeviceType& type : HeaderDeviceTypes) {
        if (type.constant == constant) {
            return &type;
        }
    }
    return nullptr;
}

TEST(KnownCodes, EveryHeaderDeviceTypeHasTheCompanionsNameAtItsValueOrIsAListedDifference)
{
    for (const HeaderDeviceType& type : HeaderDeviceTypes) {
        SCOPED_TRACE(testing::Message() << type.constant << " (" << type.header << ")");
        const Difference* difference = nullptr;
        for (const Difference& listed : Differences) {
            difference = listed.constant == type.constant ? &listed : difference;
        }
        if (difference != nullptr) {
            EXPECT_EQ(NameOf(type.value), difference->companionName != nullptr ? difference->companionName : "")
                << difference->why;
        } else {
            EXPECT_EQ(std::string(Prefix) + NameOf(type.value), type.constant);
        }
    }
}

TEST(KnownCodes, EveryNamedDeviceTypeIsTheHeadersConstantUnlessTheyPredateIt)
{
    for (std::uint16_t type = NextNamedDeviceType(0); type != 0; type = NextNamedDeviceType(type)) {
        const std::string name = NameOf(type);
        SCOPED_TRACE(name);
        bool listed = false;
        for (std::string_view newer : NotInTheseHeaders) {
            listed = listed || newer == name;
        }
        const HeaderDeviceType* constant = HeaderConstant(std::string(Prefix) + name);
        if (listed) {
            EXPECT_EQ(constant, nullptr) << "the headers define it now: take it off the list";
        } else {
            ASSERT_NE(constant, nullptr);
            EXPECT_EQ(constant->value, type);
        }
    }
}

TEST(KnownCodes, ListTheirDifferencesFromTheHeadersOnlyWhereTheHeadersHaveThem)
{
    for (const Difference& difference : Differences) {
        EXPECT_NE(HeaderConstant(difference.constant), nullptr) << difference.constant;
    }
}

}  // namespace
