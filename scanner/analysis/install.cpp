#include "analysis/analysis.h"

#include "analysis/image_code.h"
#include "analysis/surface_calls.h"
#include "analysis/trace.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace {

struct InstallWork {
    std::uint32_t function;
    std::vector<Value> args;
    std::size_t depth;
};

// A store of a function's address into MajorFunction[slot]; slot -1 fills every slot,
// StartIoStore is DriverStartIo and AddDeviceStore the driver extension's AddDevice.
constexpr int StartIoStore = -2;
constexpr int AddDeviceStore = -3;
struct DriverStore {
    int slot;
    std::uint32_t function;
    std::uint32_t site;
};

// A routine a client driver registered with a class library, for the requests of its slot.
struct RegisteredRoutine {
    DispatchRoutine routine;
    const ClientRegistrationFact* fact;
    std::uint32_t site;
};

bool IsDriverObject(const Value& value)
{
    return value.kind == ValueKind::Object && value.node == WdmDriverObject;
}

// DriverEntry and its helpers: the driver object (and the registration record that holds one),
// the stores of functions into its MajorFunction slots, and the calls it travels through.
struct InstallClient : WalkClient {
    InstallClient(const WalkShared& walkShared, const WdmFacts& facts, SurfaceRecorder& surfaceRecorder)
        : WalkClient(Tracking{facts.layout->registrationChain, std::size(facts.layout->registrationChain),
                              1U << WdmDriverObject, true}),
          shared(walkShared), image(*walkShared.image), wdm(facts), recorder(surfaceRecorder),
          pointerSize(walkShared.machine->pointerSize)
    {
    }

    const WalkShared& shared;
    const PeImage& image;
    const WdmFacts& wdm;
    SurfaceRecorder& recorder;
    std::uint8_t pointerSize;
    std::vector<DriverStore> stores;
    std::vector<WalkCall> calls;  // to IoCreateDriver, and those that carry the driver object
    std::vector<RegisteredRoutine> registered;

    void Store(const Value& pointer, bool anyOffset, const Value& value, std::uint32_t site) override
    {
        const bool driver = (pointer.kind == ValueKind::Object || pointer.kind == ValueKind::ObjectSpan) &&
                            pointer.node == WdmDriverObject;
        std::uint32_t function = 0;
        if (!FunctionRva(image, value, function)) {
            return;
        }
        if (pointer.kind == ValueKind::Object && pointer.node == WdmDriverExtension && !anyOffset &&
            pointer.number == wdm.layout->addDevice) {
            stores.push_back(DriverStore{AddDeviceStore, function, site});
            return;
        }
        if (!driver) {
            return;
        }
        if (pointer.kind == ValueKind::ObjectSpan || anyOffset) {
            stores.push_back(DriverStore{-1, function, site});
            return;
        }
        if (pointer.number == wdm.layout->driver.startIo) {
            stores.push_back(DriverStore{StartIoStore, function, site});
            return;
        }
        const std::int64_t first = wdm.layout->driver.majorFunction;
        const std::int64_t slot = (pointer.number - first) / pointerSize;
        if (pointer.number >= first && (pointer.number - first) % pointerSize == 0 && slot <= IrpMjMaximum) {
            stores.push_back(DriverStore{static_cast<int>(slot), function, site});
        }
    }

    CallOutcome Call(WalkShared& walkShared, const WalkCall& call, bool /*tailCall*/) override
    {
        // A secure creation linked in is the device's creator: its own call of IoCreateDevice,
        // with what it was given, names nothing.
        if (call.kind == CalleeKind::Internal && IsSecureCreation(walkShared, wdm, call.callee, recorder)) {
            RecordSecureCreation(shared, wdm, call, recorder);
            return CallOutcome{};
        }
        const bool init = call.kind != CalleeKind::Indirect &&
                          std::binary_search(wdm.driverInitSlots.begin(), wdm.driverInitSlots.end(), call.callee);
        if (init || std::any_of(call.args.begin(), call.args.end(), IsDriverObject)) {
            calls.push_back(call);
        }
        if (call.kind != CalleeKind::Import) {
            return CallOutcome{};
        }
        TakeRegistration(call);
        return RecordImportCall(shared, wdm, call, recorder);
    }

    // The routine the record a class library receives names for the requests of its slot.
    void TakeRegistration(const WalkCall& call)
    {
        for (const auto& [slot, fact] : wdm.clientRegistrations) {
            if (slot != call.callee) {
                continue;
            }
            for (const RegisteredRoutineFact& routine : fact->routines) {
                const std::uint32_t offset = routine.offset[pointerSize == 8 ? 1 : 0];
                std::uint32_t function = 0;
                if (FunctionInRecord(shared, call, call.args[fact->recordArgument], offset, function)) {
                    registered.push_back(RegisteredRoutine{{function, MajorOfSlot(routine.slot)}, fact, call.site});
                }
            }
        }
    }
};

// Only the driver object travels to a helper; other values the helper gets are its own.
std::vector<Value> DriverArguments(const std::vector<Value>& args)
{
    std::vector<Value> kept(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (IsDriverObject(args[i]) && args[i].number == 0) {
            kept[i] = args[i];
        }
    }
    return kept;
}

// The helpers a walk of DriverEntry found: the routines it hands to IoCreateDriver, and the
// functions it passes the driver object to.
void FollowCalls(const WalkShared& shared, const WdmFacts& wdm, const InstallWork& item,
                 const std::vector<WalkCall>& calls, std::vector<InstallWork>& work, bool& depthReached)
{
    for (const WalkCall& call : calls) {
        if (item.depth + 1 > shared.limits->maxCallDepth) {
            depthReached = true;
            continue;
        }
        const bool init = std::binary_search(wdm.driverInitSlots.begin(), wdm.driverInitSlots.end(), call.callee);
        if (!init) {
            if (call.kind == CalleeKind::Internal) {
                work.push_back(InstallWork{call.callee, DriverArguments(call.args), item.depth + 1});
            }
            continue;
        }
        std::uint32_t routine = 0;
        for (const Value& arg : call.args) {
            if (FunctionRva(*shared.image, arg, routine)) {
                work.push_back(InstallWork{routine, {MakeObject(WdmDriverObject, 0), Value{}}, item.depth + 1});
            }
        }
    }
}

std::string SlotText(int slot)
{
    if (slot == StartIoStore) {
        return "DriverStartIo";
    }
    if (slot == AddDeviceStore) {
        return "DriverExtension->AddDevice";
    }
    return slot < 0 ? "every MajorFunction slot" : "MajorFunction[" + std::to_string(slot) + "]";
}

std::string StoreText(const WalkShared& shared, const DriverStore& store)
{
    return "at " + TraceAddress(shared, store.site) + " into " + SlotText(store.slot);
}

// The plug-and-play manager calls AddDevice with the driver object for each device: where the
// devices are created.
void FollowAddDevices(WalkShared& shared, const InstallWork& item, const std::vector<DriverStore>& stores,
                      std::vector<InstallWork>& work)
{
    for (const DriverStore& store : stores) {
        if (store.slot == AddDeviceStore) {
            if (Tracing(shared)) {
                Trace(shared, "install: " + TraceAddress(shared, store.function) + " followed: stored " +
                                  StoreText(shared, store) + ", where the devices are created");
            }
            work.push_back(InstallWork{store.function, {MakeObject(WdmDriverObject, 0), Value{}}, item.depth + 1});
        }
    }
}

// An explicit store into the slot wins over a loop that fills every slot before it.
void ChooseRoutines(WalkShared& shared, const std::vector<DriverStore>& stores, std::uint32_t slot, MajorFunction major,
                    std::vector<DispatchRoutine>& routines)
{
    const auto explicitStore = std::find_if(
        stores.begin(), stores.end(), [&](const DriverStore& store) { return store.slot == static_cast<int>(slot); });
    const bool hasExplicit = explicitStore != stores.end();
    for (const DriverStore& store : stores) {
        const bool matches = hasExplicit ? store.slot == static_cast<int>(slot) : store.slot == -1;
        const bool known = HoldsRoutine(routines, store.function, major);
        if (matches && !known) {
            routines.push_back(DispatchRoutine{store.function, major});
        }
        if (Tracing(shared) && (matches || store.slot == -1)) {
            const std::string why = matches ? " kept: stored " + StoreText(shared, store)
                                            : " dropped: stored " + StoreText(shared, store) +
                                                  ", replaced by the store " + StoreText(shared, *explicitStore);
            Trace(shared,
                  "install: " + TraceAddress(shared, store.function) + why + " (" + MajorFunctionName(major) + ")");
        }
    }
}

// The stores into the slots no control request goes through, which a user may take for one.
void TraceOtherSlots(WalkShared& shared, const std::vector<DriverStore>& stores)
{
    for (const DriverStore& store : stores) {
        const auto slot = static_cast<std::uint32_t>(store.slot);
        if (store.slot >= 0 && MajorOfSlot(slot) == MajorFunction::None) {
            Trace(shared, "install: " + TraceAddress(shared, store.function) + " dropped: stored " +
                              StoreText(shared, store) + ", not a control request's slot");
        }
    }
}

// The routines the driver registered with a class library, each once a major; a note where it
// imports a function to register them with and none was found.
void AddRegisteredRoutines(WalkShared& shared, const WdmFacts& wdm, const std::vector<RegisteredRoutine>& registered,
                           std::vector<DispatchRoutine>& routines)
{
    for (const RegisteredRoutine& entry : registered) {
        const DispatchRoutine& routine = entry.routine;
        if (HoldsRoutine(routines, routine.rva, routine.major)) {
            continue;
        }
        if (Tracing(shared)) {
            Trace(shared, "install: " + TraceAddress(shared, routine.rva) + " kept: registered with " +
                              std::string(entry.fact->name) + " at " + TraceAddress(shared, entry.site) + " (" +
                              MajorFunctionName(routine.major) + ")");
        }
        routines.push_back(routine);
    }
    if (!wdm.clientRegistrations.empty() && registered.empty()) {
        AddNote(shared, "the driver hands requests to a library through " +
                            std::string(wdm.clientRegistrations.front().second->name) +
                            "; the routines it registers there were not found");
    }
}

// A class library's exported routines that its clients call with a request.
void AddExportedDispatch(WalkShared& shared, std::vector<DispatchRoutine>& routines)
{
    for (const PeExport& exported : shared.image->exports) {
        for (const ExportedDispatchFact& fact : ExportedDispatchFacts) {
            const MajorFunction major = MajorOfSlot(fact.slot);
            const bool known = HoldsRoutine(routines, exported.rva, major);
            if (exported.name != fact.name || known || !PeIsExecutable(*shared.image, exported.rva)) {
                continue;
            }
            if (Tracing(shared)) {
                Trace(shared, "install: " + TraceAddress(shared, exported.rva) + " kept: exported as " +
                                  std::string(fact.name) + " (" + MajorFunctionName(major) + ")");
            }
            routines.push_back(DispatchRoutine{exported.rva, major});
        }
    }
}

// The StartIo routines, each once.
std::vector<std::uint32_t> StartIoRoutines(WalkShared& shared, const std::vector<DriverStore>& stores)
{
    std::vector<std::uint32_t> routines;
    for (const DriverStore& store : stores) {
        if (store.slot != StartIoStore ||
            std::find(routines.begin(), routines.end(), store.function) != routines.end()) {
            continue;
        }
        if (Tracing(shared)) {
            Trace(shared, "install: " + TraceAddress(shared, store.function) + " kept: stored " +
                              StoreText(shared, store) + " (the requests the dispatch routines start)");
        }
        routines.push_back(store.function);
    }
    return routines;
}

}  // namespace

DriverRoutines FindDispatchRoutines(WalkShared& shared, const WdmFacts& wdm, SurfaceRecorder& recorder)
{
    const PeImage& image = *shared.image;
    DriverRoutines found;
    std::vector<DispatchRoutine>& routines = found.dispatch;
    if (image.entryRva == 0 || !PeIsExecutable(image, image.entryRva)) {
        return found;
    }
    std::vector<DriverStore> stores;
    std::vector<RegisteredRoutine> registered;
    std::vector<InstallWork> work{{image.entryRva, {MakeObject(WdmDriverObject, 0), Value{}}, 0}};
    for (const PeExport& exported : image.exports) {
        for (const RegistrationFact& fact : RegistrationFacts) {
            if (exported.name == fact.name && PeIsExecutable(image, exported.rva)) {
                std::vector<Value> args(fact.argument + 1U);
                args[fact.argument] =
                    MakeObject(fact.arrives == DriverArrives::Itself ? WdmDriverObject : WdmRegistration, 0);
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
        if (Tracing(shared)) {
            Trace(shared, "install: walked " + TraceAddress(shared, item.function));
        }
        InstallClient client(shared, wdm, recorder);
        const WalkResult result = WalkFunction(shared, client, item.function, EntryState(*shared.machine, item.args));
        if (result.limitReached) {
            AddNote(shared, "a walk of the driver's initialisation reached its instruction limit");
        }
        stores.insert(stores.end(), client.stores.begin(), client.stores.end());
        registered.insert(registered.end(), client.registered.begin(), client.registered.end());
        FollowCalls(shared, wdm, item, client.calls, work, depthReached);
        FollowAddDevices(shared, item, client.stores, work);
    }
    if (depthReached) {
        AddNote(shared, "the driver object was passed deeper than the call depth limit");
    }
    if (std::any_of(work.begin(), work.end(),
                    [&](const InstallWork& item) { return walked.count(item.function) == 0; })) {
        AddNote(shared,
                "the driver's initialisation reaches more functions than the function limit; the rest were not walked");
    }
    if (Tracing(shared)) {
        TraceOtherSlots(shared, stores);
    }
    for (const ControlSlot& control : ControlSlots) {
        ChooseRoutines(shared, stores, control.slot, control.major, routines);
    }
    AddRegisteredRoutines(shared, wdm, registered, routines);
    AddExportedDispatch(shared, routines);
    found.startIo = StartIoRoutines(shared, stores);
    FindFrameworkCallbacks(shared, wdm, recorder, found);
    return found;
}
