// Where a branch fails the request it serves: the side of a check a handler takes when it
// refuses the request.
#pragma once

#include "analysis/machine.h"
#include "analysis/value.h"
#include "pe/pe_image.h"

#include <cstdint>

// Whether the straight code at rva, through its unconditional jumps, puts a failing status (an
// NTSTATUS that NT_SUCCESS fails: an error's or a warning's) into memory, returns one or hands one to
// the call it makes, before it branches: `status = STATUS_BUFFER_TOO_SMALL; goto done;`. The
// registers hold what the walk's state at the branch says they do (a status a compiler loaded
// before the compare, stored on the failing side).
bool FailsRequest(const PeImage& image, const MachineDescription& machine, const State& state, std::uint32_t rva);
