// Fuzz target: any bytes either load as an image whose every part lies inside them, or are
// refused with a reason and an offset inside them; never a read outside the bytes. A loaded
// image is scanned, within the default limits, into findings in their documented order.
#include "pe/pe_image.h"
#include "scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numeric>

// Where the touched bytes go, so that the reads are not optimised away.
volatile unsigned g_touched;

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_scanner: %s\n", what);
        std::abort();
    }
}

// Reads every byte the loader serves at rva, so that the sanitizer sees a pointer outside
// the input.
unsigned TouchBytesAt(const PeImage& image, std::uint32_t rva, const std::uint8_t* data, std::size_t size)
{
    std::size_t available = 0;
    const std::uint8_t* at = PeBytesAt(image, rva, available);
    if (at == nullptr) {
        Require(available == 0, "bytes available at no address");
        return 0;
    }
    Require(at >= data && available <= size && static_cast<std::size_t>(at - data) <= size - available,
            "bytes served outside the input");
    return std::accumulate(at, at + available, 0U);
}

void CheckImage(const PeImage& image, const std::uint8_t* data, std::size_t size)
{
    unsigned sum = TouchBytesAt(image, image.entryRva, data, size);
    std::uint32_t previousEnd = 0;
    for (const PeSection& section : image.sections) {
        Require(section.virtualAddress >= previousEnd, "sections out of order");
        Require(section.rawSize == 0 || std::uint64_t{section.rawOffset} + section.rawSize <= size,
                "section data outside the input");
        previousEnd = section.virtualAddress + (section.virtualSize != 0 ? section.virtualSize : section.rawSize);
        sum += TouchBytesAt(image, section.virtualAddress, data, size);
    }
    for (const PeImport& import : image.imports) {
        Require(import.name.size() < 4096 && import.dll.size() < 4096, "unbounded import name");
    }
    for (const PeExport& exported : image.exports) {
        sum += TouchBytesAt(image, exported.rva, data, size);
    }
    std::uint32_t previousFunctionEnd = 0;
    for (const PeFunctionRange& range : image.functions) {
        Require(range.begin < range.end && range.begin >= previousFunctionEnd, "function ranges overlap");
        Require(PeIsExecutable(image, range.begin), "function outside code");
        previousFunctionEnd = range.end;
    }
    for (std::size_t i = 1; i < image.relocations.size(); ++i) {
        Require(image.relocations[i - 1] < image.relocations[i], "relocations not sorted");
    }
    g_touched = sum;
}

void CheckScan(const ScanResult& result)
{
    for (std::size_t i = 0; i < result.findings.size(); ++i) {
        const ScanFinding& finding = result.findings[i];
        Require((finding.code & ~finding.mask) == 0, "a code with free bits set");
        Require(std::is_sorted(finding.sites.begin(), finding.sites.end()), "sites out of order");
        if (i > 0) {
            const ScanFinding& before = result.findings[i - 1];
            Require(before.code < finding.code || (before.code == finding.code && before.use <= finding.use),
                    "findings out of order");
        }
    }
    Require(result.findings.empty() || result.nothingFound.empty(), "findings and a reason for none");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PeImage image{};
    PeError error{};
    if (!LoadPeImage(data, size, image, error)) {
        Require(!error.reason.empty(), "refused without a reason");
        Require(error.offset <= size, "refused at an offset past the input");
        return 0;
    }
    CheckImage(image, data, size);
    CheckScan(ScanImage(image));
    return 0;
}
