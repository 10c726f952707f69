#include "known_codes/field_aliases.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

const FieldAlias* FindAlias(FieldKind field, std::string_view name)
{
    for (std::size_t i = 0; i < FieldAliasCount; ++i) {
        if (FieldAliases[i].field == field && std::string_view(FieldAliases[i].name, FieldAliases[i].length) == name) {
            return &FieldAliases[i];
        }
    }
    return nullptr;
}

struct HandCheckedAlias {
    int line;
    FieldKind field;
    std::string_view name;
    std::uint32_t value;
    std::string_view header;
    std::string_view definition;
};

// Read from the mingw-w64 10.0.0 headers' text, each #define followed to its number, at the
// header the table prefers: winioctl.h over the copies of ntddstor.h and ntdddisk.h that it
// holds, a user-mode header over the driver kit's.
constexpr HandCheckedAlias HandChecked[] = {
    {__LINE__, FieldKind::Device, "FILE_DEVICE_DISK", 0x07, "winioctl.h", "0x00000007"},
    {__LINE__, FieldKind::Device, "IOCTL_DISK_BASE", 0x07, "winioctl.h", "FILE_DEVICE_DISK"},
    {__LINE__, FieldKind::Device, "IOCTL_STORAGE_BASE", 0x2D, "winioctl.h", "FILE_DEVICE_MASS_STORAGE"},
    {__LINE__, FieldKind::Device, "IOCTL_CHANGER_BASE", 0x30, "winioctl.h", "FILE_DEVICE_CHANGER"},
    {__LINE__, FieldKind::Device, "IOCTL_VOLUME_BASE", 0x56, "winioctl.h", "((DWORD) 'V')"},
    {__LINE__, FieldKind::Device, "IOCTL_CDROM_BASE", 0x02, "ntddcdrm.h", "FILE_DEVICE_CD_ROM"},
    {__LINE__, FieldKind::Device, "IOCTL_SCSI_BASE", 0x04, "ntddscsi.h", "FILE_DEVICE_CONTROLLER"},
    {__LINE__, FieldKind::Device, "IOCTL_TAPE_BASE", 0x1F, "ntddtape.h", "FILE_DEVICE_TAPE"},
    {__LINE__, FieldKind::Device, "IOCTL_DVD_BASE", 0x33, "ntddcdvd.h", "FILE_DEVICE_DVD"},
    {__LINE__, FieldKind::Device, "FTTYPE", 0x66, "ntddft.h", "((ULONG)'f')"},
    {__LINE__, FieldKind::Device, "FILE_DEVICE_USB_SCAN", 0x8000, "usbscan.h", "0x8000"},
    // Passed to no CTL_CODE, but defined as FILE_DEVICE_SOUND.
    {__LINE__, FieldKind::Device, "IOCTL_SOUND_BASE", 0x1D, "ddk/ntddsnd.h", "FILE_DEVICE_SOUND"},
    {__LINE__, FieldKind::Device, "IOCTL_PCMCIA_BASE", 0x04, "ddk/ntddpcm.h", "FILE_DEVICE_CONTROLLER"},
    {__LINE__, FieldKind::Device, "FSCTL_IPFLTRDRVR_BASE", 0x12, "ddk/pfhook.h", "FILE_DEVICE_NETWORK"},
    {__LINE__, FieldKind::Device, "MOUNTMGRCONTROLTYPE", 0x6D, "ddk/mountmgr.h", "((ULONG) 'm')"},
    {__LINE__, FieldKind::Device, "MOUNTDEVCONTROLTYPE", 0x4D, "ddk/mountmgr.h", "((ULONG) 'M')"},
    {__LINE__, FieldKind::Method, "METHOD_BUFFERED", 0, "winioctl.h", "0"},
    {__LINE__, FieldKind::Method, "METHOD_NEITHER", 3, "winioctl.h", "3"},
    // Passed to no CTL_CODE, but defined as another method's name.
    {__LINE__, FieldKind::Method, "METHOD_DIRECT_TO_HARDWARE", 1, "winioctl.h", "METHOD_IN_DIRECT"},
    {__LINE__, FieldKind::Method, "METHOD_DIRECT_FROM_HARDWARE", 2, "winioctl.h", "METHOD_OUT_DIRECT"},
    {__LINE__, FieldKind::Access, "FILE_ANY_ACCESS", 0, "winioctl.h", "0"},
    {__LINE__, FieldKind::Access, "FILE_SPECIAL_ACCESS", 0, "winioctl.h", "(FILE_ANY_ACCESS)"},
    {__LINE__, FieldKind::Access, "FILE_READ_ACCESS", 1, "winioctl.h", "(0x0001)"},
    {__LINE__, FieldKind::Access, "FILE_WRITE_ACCESS", 2, "winioctl.h", "(0x0002)"},
    // winioctl.h's own codes pass the file access rights of winnt.h.
    {__LINE__, FieldKind::Access, "FILE_READ_DATA", 1, "winnt.h", "(0x0001)"},
    {__LINE__, FieldKind::Access, "FILE_WRITE_DATA", 2, "winnt.h", "(0x0002)"},
};

TEST(FieldAliases, HaveTheValueAndHeaderReadFromTheHeadersText)
{
    for (const HandCheckedAlias& row : HandChecked) {
        SCOPED_TRACE(testing::Message() << "row of line " << row.line << ": " << row.name << " " << row.definition);
        const FieldAlias* alias = FindAlias(row.field, row.name);
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(alias->value, row.value);
        EXPECT_EQ(std::string_view(alias->header), row.header);
    }
}

struct HeaderDeviceType {
    std::string_view constant;
    std::uint32_t value;
    std::string_view header;
};

constexpr HeaderDeviceType HeaderDeviceTypes[] = {
#define HEADER_DEVICE_TYPE(name, value, header, unit) {#name, value, header},
#include "header_device_types.inc"
#undef HEADER_DEVICE_TYPE
};

// But for the two device characteristics (ddk/wdm.h) that share the device types' prefix.
TEST(FieldAliases, NameEveryDeviceTypeConstantOfTheHeadersAtItsValueAndHeader)
{
    for (const HeaderDeviceType& type : HeaderDeviceTypes) {
        SCOPED_TRACE(type.constant);
        const FieldAlias* alias = FindAlias(FieldKind::Device, type.constant);
        if (type.constant == "FILE_DEVICE_IS_MOUNTED" || type.constant == "FILE_DEVICE_SECURE_OPEN") {
            EXPECT_EQ(alias, nullptr);
            continue;
        }
        ASSERT_NE(alias, nullptr);
        EXPECT_EQ(alias->value, type.value);
        EXPECT_EQ(std::string_view(alias->header), type.header);
    }
}

// A macro taken for an alias that is no field's value: the device type has 16 bits, the method
// and the access 2 each.
TEST(FieldAliases, FitTheirField)
{
    for (std::size_t i = 0; i < FieldAliasCount; ++i) {
        const FieldAlias& alias = FieldAliases[i];
        SCOPED_TRACE(alias.name);
        EXPECT_LE(alias.value, alias.field == FieldKind::Device ? 0xFFFFU : 3U);
    }
}

}  // namespace
