// The decoder links and decodes in every build, the Windows ones included, where it is
// compiled from Debian's source package.
#include <Zydis/Zydis.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ModeCase {
    int line;
    ZydisMachineMode mode;
    ZydisStackWidth stackWidth;
};

TEST(ZydisDecoder, DecodesACompareWithAControlCode)
{
    const ModeCase cases[] = {
        {__LINE__, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32},
        {__LINE__, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64},
    };
    const std::uint8_t bytes[] = {0x3D, 0x00, 0x14, 0x2D, 0x00};  // cmp eax, 0x2D1400
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.line);
        ZydisDecoder decoder;
        ASSERT_TRUE(ZYAN_SUCCESS(ZydisDecoderInit(&decoder, c.mode, c.stackWidth)));
        ZydisDecodedInstruction instruction;
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        ASSERT_TRUE(ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, bytes, sizeof bytes, &instruction, operands)));
        EXPECT_EQ(instruction.mnemonic, ZYDIS_MNEMONIC_CMP);
        EXPECT_EQ(instruction.length, 5);
        ASSERT_EQ(instruction.operand_count_visible, 2);
        EXPECT_EQ(operands[0].reg.value, ZYDIS_REGISTER_EAX);
        EXPECT_EQ(operands[1].type, ZYDIS_OPERAND_TYPE_IMMEDIATE);
        EXPECT_EQ(operands[1].imm.value.u, 0x2D1400U);
    }
}

}  // namespace
