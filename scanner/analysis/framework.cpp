#include "analysis/analysis.h"

#include "analysis/image_code.h"
#include "analysis/surface_calls.h"
#include "analysis/trace.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace {

// The driver's entry, the device-add callbacks and every function they call, walked in place:
// the bind that gives the function table, and the framework calls that name callbacks in the
// configurations they receive.
struct FrameworkClient : WalkClient {
    FrameworkClient(WalkShared& walkShared, const WdmFacts& facts, SurfaceRecorder& surfaceRecorder)
        : WalkClient(Tracking{nullptr, 0, 0, true}), shared(walkShared), wdm(facts), recorder(surfaceRecorder)
    {
    }

    WalkShared& shared;
    const WdmFacts& wdm;
    SurfaceRecorder& recorder;
    std::vector<std::uint32_t> deviceAdds;
    std::vector<DispatchRoutine> callbacks;
    std::vector<std::uint32_t> defaults;  // callbacks for requests of every type
    std::unordered_set<std::uint32_t> walked;
    std::size_t depth = 0;
    bool depthReached = false;
    bool functionsReached = false;
    bool limitReached = false;

    CallOutcome Call(WalkShared& /*walkShared*/, const WalkCall& call, bool /*tailCall*/) override
    {
        if (call.kind == CalleeKind::Internal) {
            WalkInPlace(call.callee);
        } else if (call.kind == CalleeKind::Import && call.callee == wdm.frameworkBind) {
            Bind(call);
        } else if (const FrameworkFact* fact = FrameworkFactOf(shared, call.callee)) {
            if (fact->use == FrameworkUse::DriverCreate) {
                TakeDeviceAdd(call, *fact);
            } else if (fact->use == FrameworkUse::QueueCreate) {
                TakeQueueCallbacks(call, *fact);
            } else if (fact->use == FrameworkUse::InCallerContext) {
                std::uint32_t function = 0;
                if (FunctionRva(*shared.image, call.args[fact->argument], function)) {
                    TakeEveryRequestCallback(function, call, *fact, "the in-caller-context callback of ");
                }
            } else {
                RecordFrameworkCall(shared, wdm, call, *fact, recorder);
            }
        } else if (call.kind == CalleeKind::Import) {
            return RecordImportCall(shared, wdm, call, recorder);
        }
        return CallOutcome{};
    }

    void WalkInPlace(std::uint32_t function)
    {
        if (depth >= shared.limits->maxCallDepth) {
            depthReached = true;
            return;
        }
        if (walked.count(function) != 0) {
            return;
        }
        if (walked.size() >= shared.limits->maxFunctions) {
            functionsReached = true;
            return;
        }
        walked.insert(function);
        if (Tracing(shared)) {
            Trace(shared, "framework: walked " + TraceAddress(shared, function) + (depth > 0 ? " in place" : ""));
        }
        ++depth;
        limitReached =
            WalkFunction(shared, *this, function, EntryState(*shared.machine, {})).limitReached || limitReached;
        --depth;
    }

    // The bind record's FuncTable names the global the loader writes the table's address into.
    void Bind(const WalkCall& call)
    {
        const PeImage& image = *shared.image;
        std::uint32_t record = 0;
        std::uint32_t global = 0;
        if (!ImageAddressOf(image, call.args[FrameworkBindInfoArgument], record) ||
            !PointerAt(image, record + wdm.framework->bindFunctionTable, global)) {
            if (Tracing(shared)) {
                Trace(shared, "framework: the bind at " + TraceAddress(shared, call.site) +
                                  " names no bind record the walk can read");
            }
            return;
        }
        if (Tracing(shared)) {
            Trace(shared, "framework: the function table is held at " + TraceAddress(shared, global) + ", bound at " +
                              TraceAddress(shared, call.site));
        }
        AddFunctionTable(shared, global);
    }

    void TakeDeviceAdd(const WalkCall& call, const FrameworkFact& fact)
    {
        std::uint32_t function = 0;
        if (!FunctionInRecord(shared, call, call.args[fact.argument], wdm.framework->deviceAdd, function)) {
            return;
        }
        if (Tracing(shared)) {
            Trace(shared, "framework: " + TraceAddress(shared, function) + " kept: EvtDriverDeviceAdd of " +
                              std::string(fact.name) + " at " + TraceAddress(shared, call.site));
        }
        deviceAdds.push_back(function);
    }

    void TakeEveryRequestCallback(std::uint32_t function, const WalkCall& call, const FrameworkFact& fact,
                                  const char* what)
    {
        if (std::find(defaults.begin(), defaults.end(), function) != defaults.end()) {
            return;
        }
        if (Tracing(shared)) {
            Trace(shared, "framework: " + TraceAddress(shared, function) + " kept: " + what + std::string(fact.name) +
                              " at " + TraceAddress(shared, call.site));
        }
        defaults.push_back(function);
    }

    void TakeQueueCallbacks(const WalkCall& call, const FrameworkFact& fact)
    {
        std::uint32_t fallback = 0;
        if (FunctionInRecord(shared, call, call.args[fact.argument], wdm.framework->queueDefault, fallback)) {
            TakeEveryRequestCallback(fallback, call, fact, "the default callback of ");
        }
        for (std::size_t i = 0; i < std::size(FrameworkCallbackSlots); ++i) {
            std::uint32_t function = 0;
            if (!FunctionInRecord(shared, call, call.args[fact.argument], wdm.framework->queueCallbacks[i], function)) {
                continue;
            }
            const MajorFunction major = MajorOfSlot(FrameworkCallbackSlots[i]);
            if (HoldsRoutine(callbacks, function, major)) {
                continue;
            }
            if (Tracing(shared)) {
                Trace(shared, "framework: " + TraceAddress(shared, function) + " kept: the queue callback of " +
                                  std::string(fact.name) + " at " + TraceAddress(shared, call.site) + " (" +
                                  MajorFunctionName(major) + ")");
            }
            callbacks.push_back(DispatchRoutine{function, major});
        }
    }
};

}  // namespace

const FrameworkFact* FrameworkFactOf(const WalkShared& shared, std::uint32_t slot)
{
    std::uint32_t global = 0;
    std::uint32_t entry = 0;
    if (!TableEntryOfSlot(shared, slot, global, entry)) {
        return nullptr;
    }
    for (const FrameworkFact& fact : FrameworkFacts) {
        if (fact.index == entry) {
            return &fact;
        }
    }
    return nullptr;
}

void FindFrameworkCallbacks(WalkShared& shared, const WdmFacts& wdm, SurfaceRecorder& recorder,
                            DriverRoutines& routines)
{
    const PeImage& image = *shared.image;
    if (wdm.frameworkBind == 0 || image.entryRva == 0 || !PeIsExecutable(image, image.entryRva)) {
        return;
    }
    FrameworkClient client(shared, wdm, recorder);
    std::vector<std::uint32_t> roots{image.entryRva};
    for (std::size_t next = 0; next < roots.size(); ++next) {
        client.WalkInPlace(roots[next]);
        for (const std::uint32_t deviceAdd : client.deviceAdds) {
            if (std::find(roots.begin(), roots.end(), deviceAdd) == roots.end()) {
                roots.push_back(deviceAdd);
            }
        }
    }
    if (client.limitReached) {
        AddNote(shared, "a walk of the framework driver's initialisation reached its instruction limit");
    }
    if (client.depthReached) {
        AddNote(shared, "the framework driver's initialisation calls deeper than the call depth limit");
    }
    if (client.functionsReached) {
        AddNote(shared, "the framework driver's initialisation reaches more functions than the function limit; the "
                        "rest were not walked");
    }
    const std::string bound = "the driver binds to the framework through " + std::string(FrameworkBind);
    AddNote(shared, client.callbacks.empty() && client.defaults.empty()
                        ? bound + ", and no queue callback for control requests was found"
                        : bound + "; codes that reach it other than through its callbacks for requests (a work "
                                  "item, a request forwarded) are not followed");
    routines.callbacks = std::move(client.callbacks);
    routines.everyRequestCallbacks = std::move(client.defaults);
}
