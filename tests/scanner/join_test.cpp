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

}  // namespace
