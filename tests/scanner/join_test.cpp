// The join at a block's entry: joined plainly, a bound that grows on each path changes the state
// every time; widened, it changes once more and the state settles, keeping what the paths agree on.
#include "analysis/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t SlotOffset = -8;
constexpr std::uint32_t Steps = 32;

Value BoundedCode(std::uint32_t bound)
{
    Value value;
    value.kind = ValueKind::Code;
    value.form.mask = 0xFFFFFFFF;
    value.form.bounded = true;
    value.form.bound = bound;
    return value;
}

// The state a path brings on its turn `step`: an object every path agrees on, and one part that
// is different on each.
using PathState = State (*)(std::uint32_t step);

State WithAgreedObject()
{
    State state;
    state.regs[RegisterCx] = MakeObject(0, 0x18);
    return state;
}

State GrowingBound(std::uint32_t step)
{
    State state = WithAgreedObject();
    state.regs[RegisterAx] = BoundedCode(step);
    return state;
}

State GrowingSlotBound(std::uint32_t step)
{
    State state = WithAgreedObject();
    StoreSlot(state, SlotOffset, 4, BoundedCode(step), 4);
    return state;
}

State FewerKnownBits(std::uint32_t step)
{
    State state = WithAgreedObject();
    state.knownMask = 0xFFFFFFFFU << step;
    return state;
}

struct JoinCase {
    const char* what;
    PathState path;
};

TEST(Join, WidenedAStateThatKeepsChangingSettlesAndKeepsWhatAgrees)
{
    const JoinCase cases[] = {
        {"a register's bound grows", GrowingBound},
        {"a stack slot's bound grows", GrowingSlotBound},
        {"the known code bits shrink", FewerKnownBits},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.what);
        State plain = c.path(0);
        for (std::uint32_t step = 1; step < Steps; ++step) {
            EXPECT_TRUE(JoinState(plain, c.path(step), 0, false)) << "step " << step;
        }
        State widened = c.path(0);
        EXPECT_TRUE(JoinState(widened, c.path(1), 0, true));
        for (std::uint32_t step = 2; step < Steps; ++step) {
            EXPECT_FALSE(JoinState(widened, c.path(step), 0, true)) << "step " << step;
        }
        EXPECT_EQ(widened.regs[RegisterAx].kind, ValueKind::Unknown);
        EXPECT_EQ(FindSlot(widened, SlotOffset), nullptr);
        EXPECT_EQ(widened.knownMask, 0U);
        EXPECT_TRUE(SameValue(widened.regs[RegisterCx], MakeObject(0, 0x18)));
    }
}

// Vector registers keep the halves both paths agree on: a path that changed one register does
// not make the join forget another that holds two function addresses for one store.
TEST(JoinState, KeepsTheVectorRegistersBothPathsAgreeOn)
{
    const Value dispatch = MakeObject(0, 0x1000);
    State existing;
    existing.vectors = {VectorValue{7, dispatch, dispatch}, VectorValue{0, dispatch, Value{}}};
    State incoming;
    incoming.vectors = {VectorValue{0, MakeObject(0, 0x2000), Value{}}, VectorValue{7, dispatch, dispatch}};
    EXPECT_TRUE(JoinState(existing, incoming, 0, false));
    ASSERT_EQ(existing.vectors.size(), 1U);
    EXPECT_EQ(existing.vectors[0].reg, 7);
    EXPECT_TRUE(SameValue(existing.vectors[0].high, dispatch));
    EXPECT_FALSE(JoinState(existing, incoming, 0, false));
}

// A register whose low bytes alone are known joins as a known number only with the same bytes
// known as wide: the byte 14 on both paths stays 14, and anything else is given up.
TEST(JoinState, KeepsLowBytesOnlyWhenBothPathsKnowTheSame)
{
    const auto known = [](ValueKind kind, std::int64_t number, std::uint8_t bytes) {
        Value value;
        value.kind = kind;
        value.number = number;
        value.entrySize = bytes;
        return value;
    };
    const auto low = [&](std::int64_t number, std::uint8_t bytes) {
        return known(ValueKind::LowConstant, number, bytes);
    };
    struct Case {
        const char* what;
        Value other;
        bool kept;
    };
    const Case cases[] = {
        {"the same byte", low(14, 1), true},
        {"another byte", low(15, 1), false},
        {"the same number known wider", low(14, 2), false},
        {"a whole known number", known(ValueKind::Constant, 14, 0), false},
        {"nothing known", Value{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State existing;
        existing.regs[RegisterAx] = low(14, 1);
        State incoming;
        incoming.regs[RegisterAx] = c.other;
        EXPECT_EQ(JoinState(existing, incoming, 0, false), !c.kept);
        EXPECT_EQ(SameValue(existing.regs[RegisterAx], low(14, 1)), c.kept);
        if (!c.kept) {
            EXPECT_EQ(existing.regs[RegisterAx].kind, ValueKind::Unknown);
        }
    }
}

}  // namespace
