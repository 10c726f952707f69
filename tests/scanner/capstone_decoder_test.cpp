// The ARM64 disassembler links and decodes with operand detail in every build, the Windows
// ones included, where it is compiled from Debian's source package. The cases pin how
// Capstone 4 reports what the scanner reads: aliases, shifts, extends and writeback.
#include <capstone/capstone.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Not page aligned, so that adrp's page and the branch targets show they are computed from it.
constexpr std::uint64_t Address = 0x140001234;

struct Operand {
    arm64_op_type type;
    arm64_reg reg;       // a register operand's register, a memory operand's base
    std::int64_t value;  // an immediate, a memory operand's displacement
    arm64_reg index;
    arm64_shifter shift;
    unsigned shiftBy;
    arm64_extender extend;
};

Operand Reg(arm64_reg r, arm64_shifter shift = ARM64_SFT_INVALID, unsigned by = 0,
            arm64_extender extend = ARM64_EXT_INVALID)
{
    return {ARM64_OP_REG, r, 0, ARM64_REG_INVALID, shift, by, extend};
}

Operand Imm(std::int64_t value, arm64_shifter shift = ARM64_SFT_INVALID, unsigned by = 0)
{
    return {ARM64_OP_IMM, ARM64_REG_INVALID, value, ARM64_REG_INVALID, shift, by, ARM64_EXT_INVALID};
}

Operand Mem(arm64_reg base, std::int64_t disp, arm64_reg index = ARM64_REG_INVALID,
            arm64_shifter shift = ARM64_SFT_INVALID, unsigned by = 0, arm64_extender extend = ARM64_EXT_INVALID)
{
    return {ARM64_OP_MEM, base, disp, index, shift, by, extend};
}

struct Case {
    int line;
    std::array<std::uint8_t, 4> bytes;
    arm64_insn id;
    arm64_cc cc;
    bool updatesFlags;
    bool writeback;
    std::vector<Operand> operands;
};

class Disassembler {
public:
    Disassembler()
    {
        opened_ = cs_open(CS_ARCH_ARM64, CS_MODE_ARM, &handle_) == CS_ERR_OK &&
                  cs_option(handle_, CS_OPT_DETAIL, CS_OPT_ON) == CS_ERR_OK;
        if (opened_) {
            insn_ = cs_malloc(handle_);
        }
    }
    Disassembler(const Disassembler&) = delete;
    Disassembler& operator=(const Disassembler&) = delete;
    ~Disassembler()
    {
        if (insn_ != nullptr) {
            cs_free(insn_, 1);
        }
        if (opened_) {
            cs_close(&handle_);
        }
    }

    [[nodiscard]] bool Ready() const { return insn_ != nullptr; }

    // The instruction at Address if the bytes are exactly one.
    const cs_insn* Decode(const std::array<std::uint8_t, 4>& bytes)
    {
        const std::uint8_t* code = bytes.data();
        std::size_t size = bytes.size();
        std::uint64_t address = Address;
        return cs_disasm_iter(handle_, &code, &size, &address, insn_) && size == 0 ? insn_ : nullptr;
    }

private:
    csh handle_ = 0;
    bool opened_ = false;
    cs_insn* insn_ = nullptr;
};

void ExpectOperand(const cs_arm64_op& actual, const Operand& expected)
{
    ASSERT_EQ(actual.type, expected.type);
    if (expected.type == ARM64_OP_REG) {
        EXPECT_EQ(actual.reg, static_cast<unsigned>(expected.reg));
    } else if (expected.type == ARM64_OP_IMM) {
        EXPECT_EQ(actual.imm, expected.value);
    } else {
        EXPECT_EQ(actual.mem.base, static_cast<unsigned>(expected.reg));
        EXPECT_EQ(actual.mem.index, static_cast<unsigned>(expected.index));
        EXPECT_EQ(actual.mem.disp, expected.value);
    }
    EXPECT_EQ(actual.shift.type, expected.shift);
    EXPECT_EQ(actual.shift.value, expected.shiftBy);
    EXPECT_EQ(actual.ext, expected.extend);
}

TEST(CapstoneDecoder, ReportsArm64OperandsAsCapstone4Does)
{
    const Case cases[] = {
        // cmp is reported as itself, without subs's discarded destination.
        {__LINE__,
         {0x1F, 0x01, 0x09, 0x6B},
         ARM64_INS_CMP,
         ARM64_CC_INVALID,
         true,
         false,  // cmp w8, w9
         {Reg(ARM64_REG_W8), Reg(ARM64_REG_W9)}},
        // A shifted immediate comes unshifted, with its shift.
        {__LINE__,
         {0x1F, 0x89, 0x48, 0x71},
         ARM64_INS_CMP,
         ARM64_CC_INVALID,
         true,
         false,  // cmp w8, #546, lsl #12
         {Reg(ARM64_REG_W8), Imm(0x222, ARM64_SFT_LSL, 12)}},
        {__LINE__,
         {0x49, 0x04, 0xA0, 0x72},
         ARM64_INS_MOVK,
         ARM64_CC_INVALID,
         false,
         false,  // movk w9, #0x22, lsl #16
         {Reg(ARM64_REG_W9), Imm(0x22, ARM64_SFT_LSL, 16)}},
        // subs has no id of its own: sub that sets the flags.
        {__LINE__,
         {0x08, 0x1C, 0x00, 0x71},
         ARM64_INS_SUB,
         ARM64_CC_INVALID,
         true,
         false,  // subs w8, w0, #7
         {Reg(ARM64_REG_W8), Reg(ARM64_REG_W0), Imm(7)}},
        {__LINE__,
         {0x29, 0xC9, 0x2A, 0x8B},
         ARM64_INS_ADD,
         ARM64_CC_INVALID,
         false,
         false,  // add x9, x9, w10, sxtw #2
         {Reg(ARM64_REG_X9), Reg(ARM64_REG_X9), Reg(ARM64_REG_W10, ARM64_SFT_LSL, 2, ARM64_EXT_SXTW)}},
        // Pre-index: the displacement in the memory operand, and writeback.
        {__LINE__,
         {0xFE, 0x0F, 0x1E, 0xF8},
         ARM64_INS_STR,
         ARM64_CC_INVALID,
         false,
         true,  // str x30, [sp, #-32]!
         {Reg(ARM64_REG_X30), Mem(ARM64_REG_SP, -32)}},
        // Post-index: no displacement, the increment a separate immediate.
        {__LINE__,
         {0xFD, 0x7B, 0xC1, 0xA8},
         ARM64_INS_LDP,
         ARM64_CC_INVALID,
         false,
         true,  // ldp x29, x30, [sp], #16
         {Reg(ARM64_REG_X29), Reg(ARM64_REG_X30), Mem(ARM64_REG_SP, 0), Imm(16)}},
        {__LINE__,
         {0x2A, 0x59, 0x68, 0xB8},
         ARM64_INS_LDR,
         ARM64_CC_INVALID,
         false,
         false,  // ldr w10, [x9, w8, uxtw #2]
         {Reg(ARM64_REG_W10), Mem(ARM64_REG_X9, 0, ARM64_REG_W8, ARM64_SFT_LSL, 2, ARM64_EXT_UXTW)}},
        // Addresses are absolute: adrp's page and a branch's target.
        {__LINE__,
         {0x08, 0x01, 0x00, 0xB0},
         ARM64_INS_ADRP,
         ARM64_CC_INVALID,
         false,
         false,  // adrp x8, +0x21000
         {Reg(ARM64_REG_X8), Imm(0x140022000)}},
        // b.eq is b with a condition.
        {__LINE__,
         {0xE0, 0x01, 0x00, 0x54},
         ARM64_INS_B,
         ARM64_CC_EQ,
         false,
         false,  // b.eq .+0x3c
         {Imm(Address + 0x3C)}},
        // ret names no operand for the x30 it reads.
        {__LINE__, {0xC0, 0x03, 0x5F, 0xD6}, ARM64_INS_RET, ARM64_CC_INVALID, false, false, {}},  // ret
    };
    Disassembler disassembler;
    ASSERT_TRUE(disassembler.Ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const cs_insn* insn = disassembler.Decode(c.bytes);
        ASSERT_NE(insn, nullptr);
        EXPECT_EQ(insn->id, static_cast<unsigned>(c.id));
        const cs_arm64& detail = insn->detail->arm64;
        EXPECT_EQ(detail.cc, c.cc);
        EXPECT_EQ(detail.update_flags, c.updatesFlags);
        EXPECT_EQ(detail.writeback, c.writeback);
        ASSERT_EQ(detail.op_count, c.operands.size());
        for (std::size_t i = 0; i < c.operands.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "operand " << i);
            ExpectOperand(detail.operands[i], c.operands[i]);
        }
    }
}

TEST(CapstoneDecoder, RejectsAnUnallocatedEncoding)
{
    Disassembler disassembler;
    ASSERT_TRUE(disassembler.Ready());
    EXPECT_EQ(disassembler.Decode({0x00, 0x00, 0x00, 0x00}), nullptr);
}

}  // namespace
