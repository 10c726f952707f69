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
    state.known.mask = 0xFFFFFFFFU << step;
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
        EXPECT_EQ(widened.known.mask, 0U);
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

Value CodeOf(std::uint32_t mask, std::uint32_t add, bool typeReplaced = false)
{
    Value value;
    value.kind = ValueKind::Code;
    value.form.mask = mask;
    value.form.add = add;
    value.form.typeReplaced = typeReplaced;
    return value;
}

Value Number(std::int64_t number)
{
    Value value;
    value.kind = ValueKind::Constant;
    value.number = number;
    return value;
}

Value Bounded(Value value, std::uint32_t bound)
{
    value.form.bounded = true;
    value.form.bound = bound;
    return value;
}

// Two paths' forms of the code join where they agree: the same transformation keeps the looser
// bound, and a different one is given up, unless one path rewrote the device type and the other
// kept the code, whose form is kept.
TEST(JoinState, JoinsFormsOfTheCodeOnlyWhereThePathsAgree)
{
    const Value plain = CodeOf(0xFFFFFFFF, 0);
    const Value rebased = CodeOf(0xFFFFFFFF, 0xFFDDE000);             // code - 0x222000
    const Value rewritten = CodeOf(0xFFFF, 0x2D0000, true);           // (code & 0xFFFF) | 0x2D0000
    const Value rewrittenRebased = CodeOf(0xFFFF, 0xFFFFB800, true);  // the same, - 0x2D4800
    Value boundedNumber;
    boundedNumber.kind = ValueKind::Bounded;
    boundedNumber = Bounded(boundedNumber, 9);
    struct Case {
        const char* what;
        Value existing;
        Value incoming;
        Value joined;
    };
    const Case cases[] = {
        {"the same form, both bounded", Bounded(rebased, 5), Bounded(rebased, 9), Bounded(rebased, 9)},
        {"the same form, one bounded", Bounded(rebased, 5), rebased, rebased},
        {"other masks", CodeOf(0xFFF, 0), CodeOf(0xFFFF, 0), Value{}},
        {"other rebases", rebased, CodeOf(0xFFFFFFFF, 0xFFDDD000), Value{}},
        {"the code kept, then its type rewritten", plain, rewritten, plain},
        {"the type rewritten, then the code kept", rewritten, plain, plain},
        {"both rebased after the join", rebased, rewrittenRebased, rebased},
        {"a rewrite on both paths", rewritten, rewritten, rewritten},
        {"a rewrite and no code", rewritten, Value{}, Value{}},
        {"a rewrite and a number a compare bounded", rewritten, boundedNumber, Value{}},
        {"a mask of the code and its rewrite", CodeOf(0xFFFF, 0), rewritten, CodeOf(0xFFFF, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State existing;
        existing.regs[RegisterAx] = c.existing;
        State incoming;
        incoming.regs[RegisterAx] = c.incoming;
        JoinState(existing, incoming, 0, false);
        EXPECT_TRUE(SameValue(existing.regs[RegisterAx], c.joined));
    }
}

// A loop's counter: 0 on entry, bounded by the loop's test on the way back. Widened, the numbers
// take the bound that covers them, and keep it; a bound that does not cover them is given up.
TEST(JoinState, GivesALoopCounterTheBoundThatCoversItsNumbers)
{
    Value bounded;
    bounded.kind = ValueKind::Bounded;
    bounded.form.bounded = true;
    bounded.form.bound = 4;
    bounded.form.boundSite = 0x1191;
    for (const bool widen : {false, true}) {
        SCOPED_TRACE(widen ? "widened" : "plain");
        State existing;
        StoreSlot(existing, -4, 4, Number(0), 8);
        State incoming;
        StoreSlot(incoming, -4, 4, bounded, 8);
        EXPECT_TRUE(JoinState(existing, incoming, 0, widen));
        ASSERT_NE(FindSlot(existing, -4), nullptr);
        EXPECT_TRUE(SameValue(*FindSlot(existing, -4), bounded));
        EXPECT_FALSE(JoinState(existing, incoming, 0, widen));
    }
    State beyond;
    StoreSlot(beyond, -4, 4, Number(5), 8);
    State incoming;
    StoreSlot(incoming, -4, 4, bounded, 8);
    JoinState(beyond, incoming, 0, false);
    EXPECT_EQ(FindSlot(beyond, -4), nullptr);
}

KnownCode Whole(std::uint32_t code)
{
    KnownCode known;
    known.mask = 0xFFFFFFFF;
    known.bits = code;
    return known;
}

// Paths that each fixed the whole code join into the codes it is one of, while every path knew
// it and they stay few; the bits all paths agree on stay known besides.
TEST(JoinKnownCode, KeepsTheCodesEachPathFixedWhileTheyAreFew)
{
    KnownCode joined = Whole(0x000B0191);
    EXPECT_TRUE(JoinKnownCode(joined, Whole(0x000B0195), false));
    EXPECT_EQ(PossibleCodes(joined), (std::vector<std::uint32_t>{0x000B0191, 0x000B0195}));
    EXPECT_EQ(joined.mask, ~0x4U);
    EXPECT_FALSE(JoinKnownCode(joined, Whole(0x000B0191), false));
    EXPECT_TRUE(JoinKnownCode(joined, Whole(0x000B01A2), false));
    EXPECT_EQ(PossibleCodes(joined).size(), 3U);

    KnownCode partly = Whole(0x000B0191);
    KnownCode device;
    device.mask = 0xFFFF0000;
    device.bits = 0x000B0000;
    EXPECT_TRUE(JoinKnownCode(partly, device, false));
    EXPECT_TRUE(PossibleCodes(partly).empty());
    EXPECT_EQ(partly.mask, 0xFFFF0000U);

    KnownCode many = Whole(0);
    for (std::uint32_t code = 1; code <= MaxKnownCodes; ++code) {
        JoinKnownCode(many, Whole(code * 4), false);
    }
    EXPECT_TRUE(PossibleCodes(many).empty());

    KnownCode widened = Whole(0x000B0191);
    EXPECT_TRUE(JoinKnownCode(widened, Whole(0x000B0195), true));
    EXPECT_TRUE(PossibleCodes(widened).empty());
    EXPECT_EQ(widened.mask, 0U);
}

// A callee handed a local's address may write it and the frame above, but not the code and the
// tracked objects kept in locals of their own above it, nor the caller's arguments.
TEST(KillEscapedSlots, KeepsTheCodeAndTrackedObjectsAboveTheEscapedLocal)
{
    State state;
    StoreSlot(state, -0x40, 4, Number(7), 16);              // the local handed out
    StoreSlot(state, -0x30, 4, Number(8), 16);              // another local above it
    StoreSlot(state, -0x20, 4, CodeOf(0xFFFFFFFF, 0), 16);  // the code
    StoreSlot(state, -0x18, 8, MakeObject(1, 0), 16);       // the IRP
    StoreSlot(state, -0x50, 4, Number(9), 16);              // below it
    StoreSlot(state, 0x8, 4, CodeOf(0xFFFFFFFF, 0), 16);    // an argument
    StoreSlot(state, 0xC, 4, Number(10), 16);               // another argument
    KillEscapedSlots(state, -0x40);
    EXPECT_EQ(FindSlot(state, -0x40), nullptr);
    EXPECT_EQ(FindSlot(state, -0x30), nullptr);
    EXPECT_NE(FindSlot(state, -0x20), nullptr);
    EXPECT_NE(FindSlot(state, -0x18), nullptr);
    EXPECT_NE(FindSlot(state, -0x50), nullptr);
    EXPECT_NE(FindSlot(state, 0x8), nullptr);
    EXPECT_NE(FindSlot(state, 0xC), nullptr);
    // The code's own address handed out: the callee may change it.
    KillEscapedSlots(state, -0x20);
    EXPECT_EQ(FindSlot(state, -0x20), nullptr);
}

}  // namespace
