#pragma once
// Mapping the pages of a large fresh allocation in one step.
//
// Memory that a process has not touched yet costs a page fault per page on
// first touch; on a virtual machine each of those costs tens of
// microseconds, which makes filling a few hundred megabytes take seconds.
// Asking the system to map the whole range at once costs a small fraction of
// that.
#include <cstddef>

namespace vexo {

// Maps the pages of [data, data + bytes) in one step (on Linux), so that
// filling the range causes no page faults. Only whole pages inside the range
// are touched, and ranges below 64 KiB are left alone; a failure or another
// system leaves the memory as it was.
void prefaultMemory(void* data, size_t bytes);

} // namespace vexo
