#include "analysis/analysis.h"

#include "analysis/image_code.h"

#include <algorithm>
#include <unordered_set>

namespace {

struct InstallWork {
    std::uint32_t function;
    std::vector<Value> args;
    std::size_t depth;
};

Value DriverObjectValue()
{
    Value value;
    value.kind = ValueKind::DriverObject;
    return value;
}

// Only the driver object travels to a helper; other values the helper gets are its own.
std::vector<Value> DriverArguments(const std::vector<Value>& args)
{
    std::vector<Value> kept(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].kind == ValueKind::DriverObject && args[i].number == 0) {
            kept[i] = args[i];
        }
    }
    return kept;
}

// The helpers a walk of DriverEntry found: the routines it hands to IoCreateDriver, and the
// functions it passes the driver object to.
void FollowCalls(const WalkShared& shared, const InstallWork& item, const WalkResult& result,
                 std::vector<InstallWork>& work, bool& depthReached)
{
    for (const WalkCall& call : result.calls) {
        if (item.depth + 1 > shared.limits->maxCallDepth) {
            depthReached = true;
            continue;
        }
        const bool init = std::binary_search(shared.driverInitSlots.begin(), shared.driverInitSlots.end(), call.callee);
        if (!init) {
            if (call.kind == CalleeKind::Internal) {
                work.push_back(InstallWork{call.callee, DriverArguments(call.args), item.depth + 1});
            }
            continue;
        }
        std::uint32_t routine = 0;
        for (const Value& arg : call.args) {
            if (FunctionRva(*shared.image, arg, routine)) {
                work.push_back(InstallWork{routine, {DriverObjectValue(), Value{}}, item.depth + 1});
            }
        }
    }
}

// An explicit store into the slot wins over a loop that fills every slot before it.
void ChooseRoutines(const std::vector<DriverStore>& stores, std::uint32_t slot, MajorFunction major,
                    std::vector<DispatchRoutine>& routines)
{
    const bool explicitStore = std::any_of(
        stores.begin(), stores.end(), [&](const DriverStore& store) { return store.slot == static_cast<int>(slot); });
    for (const DriverStore& store : stores) {
        const bool matches = explicitStore ? store.slot == static_cast<int>(slot) : store.slot == -1;
        const bool known = std::any_of(routines.begin(), routines.end(), [&](const DispatchRoutine& routine) {
            return routine.rva == store.function && routine.major == major;
        });
        if (matches && !known) {
            routines.push_back(DispatchRoutine{store.function, major});
        }
    }
}

}  // namespace

std::vector<DispatchRoutine> FindDispatchRoutines(WalkShared& shared)
{
    const PeImage& image = *shared.image;
    std::vector<DispatchRoutine> routines;
    if (image.entryRva == 0 || !PeIsExecutable(image, image.entryRva)) {
        return routines;
    }
    std::vector<DriverStore> stores;
    std::vector<InstallWork> work{{image.entryRva, {DriverObjectValue(), Value{}}, 0}};
    for (const PeExport& exported : image.exports) {
        for (const RegistrationFact& fact : RegistrationFacts) {
            if (exported.name == fact.name && PeIsExecutable(image, exported.rva)) {
                std::vector<Value> args(fact.recordArgument + 1U);
                args[fact.recordArgument].kind = ValueKind::DriverHolder;
                work.push_back(InstallWork{exported.rva, args, 0});
            }
        }
    }
    std::unordered_set<std::uint32_t> walked;
    bool depthReached = false;
    while (!work.empty() && walked.size() < shared.limits->maxFunctions) {
        const InstallWork item = std::move(work.back());
        work.pop_back();
        if (!walked.insert(item.function).second) {
            continue;
        }
        const WalkResult result =
            WalkFunction(shared, WalkPurpose::Install, item.function, EntryState(*shared.machine, item.args));
        if (result.limitReached) {
            AddNote(shared, "a walk of the driver's initialisation reached its instruction limit");
        }
        stores.insert(stores.end(), result.stores.begin(), result.stores.end());
        FollowCalls(shared, item, result, work, depthReached);
    }
    if (depthReached) {
        AddNote(shared, "the driver object was passed deeper than the call depth limit");
    }
    if (std::any_of(work.begin(), work.end(),
                    [&](const InstallWork& item) { return walked.count(item.function) == 0; })) {
        AddNote(shared,
                "the driver's initialisation reaches more functions than the function limit; the rest were not walked");
    }
    ChooseRoutines(stores, IrpMjDeviceControl, MajorFunction::DeviceControl, routines);
    ChooseRoutines(stores, IrpMjInternalDeviceControl, MajorFunction::InternalDeviceControl, routines);
    return routines;
}
