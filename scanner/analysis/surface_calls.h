// What the driver's initialisation makes reachable, read from its calls as the install and
// framework walks meet them: devices, their names, links, interfaces and descriptors.
#pragma once

#include "analysis/analysis.h"
#include "surface.h"

#include <unordered_map>
#include <unordered_set>

struct SurfaceRecorder {
    ScanSurface surface;  // sites are RVAs
    // The calls that formatted a name into a local buffer: the buffer's first slot holds the
    // format's address, made at one of these sites.
    std::unordered_set<std::uint32_t> formatSites;
    // UNICODE_STRINGs in the image's data that RtlInitUnicodeString filled, by RVA.
    std::vector<std::pair<std::uint32_t, SurfaceText>> filledGlobals;
    // The framework's device being initialised, until WdfDeviceCreate creates it; the name of the
    // one it created last, which the framework's links and interfaces are made for.
    SurfaceDevice pending;
    SurfaceText lastFrameworkDevice{TextForm::Unknown, {}, {}};
    // The functions of the image asked whether they create a device securely, and the answers.
    std::unordered_map<std::uint32_t, bool> secureCreations;
};

// A call to an import the facts name (IoCreateDevice, RtlInitUnicodeString, ...): what it
// creates is recorded; what it writes into the caller's locals comes back.
CallOutcome RecordImportCall(const WalkShared& shared, const WdmFacts& wdm, const WalkCall& call,
                             SurfaceRecorder& recorder);
// A framework call of the facts' surface uses.
void RecordFrameworkCall(const WalkShared& shared, const WdmFacts& wdm, const WalkCall& call, const FrameworkFact& fact,
                         SurfaceRecorder& recorder);
// Whether a function of the image creates a device securely, as the wdmsec library's
// IoCreateDeviceSecure linked into a driver does; walked once, its answer kept.
bool IsSecureCreation(WalkShared& shared, const WdmFacts& wdm, std::uint32_t function, SurfaceRecorder& recorder);
// A call of one: the device it creates, with the SDDL string it is given.
void RecordSecureCreation(const WalkShared& shared, const WdmFacts& wdm, const WalkCall& call,
                          SurfaceRecorder& recorder);
// A call to an import that opens a path (CreateFileW): recorded, with its path when constant.
void RecordOpenCall(const WalkShared& shared, const WdmFacts& wdm, const WalkCall& call, SurfaceRecorder& recorder);
// The surface with the image base added to its sites.
ScanSurface FinishSurface(SurfaceRecorder& recorder, std::uint64_t imageBase);
