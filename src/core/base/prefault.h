#pragma once
// Mapping the pages of a large fresh allocation in one step.
//
// Memory that a process has not touched yet costs a page fault per page on
// first touch; on a virtual machine each of those costs tens of
// microseconds, which makes filling a few hundred megabytes take seconds.
// Asking the system to map the whole range at once costs a small fraction of
// that.
#include <cstddef>
#include <cstdint>

namespace vexo {

// Maps the pages of [data, data + bytes) in one step (on Linux), so that
// filling the range causes no page faults; the whole 2 MiB pages inside it
// are asked for as huge pages, which are ready at once where small ones
// still cost on first write. Only whole pages inside the range are touched,
// and ranges below 64 KiB are left alone; a failure or another system leaves
// the memory as it was. Returns true when the pages were mapped (they then
// read as zeros if the memory was fresh), false when nothing was done.
bool prefaultMemory(void* data, size_t bytes);
// Below this size a range is not worth a system call and prefaultMemory does
// nothing (callers that mostly have small ranges skip the call).
constexpr size_t kPrefaultMinBytes = size_t(64) << 10;

// prefaultMemory of [data, data + bytes) on a thread of its own, while the
// caller fills the range from its start: the thread maps the range from its
// end backwards, 2 MiB at a time, and stops where it meets pages that are
// there already (those the caller's own writes mapped). Two threads then
// share the first-touch cost of a fresh range instead of one paying it all
// before or while filling it. The range is asked for as huge pages at
// once (adviseHugePages), so the caller's own first writes, ahead of the
// thread, take 2 MiB at a fault rather than 4 KiB. Ranges are mapped one
// after another in the order they are asked for. A range below 4 MiB is
// mapped at once by the caller (prefaultMemory): for so little, handing it
// to the thread and waiting for it costs more than it saves. Returns a
// ticket, 0 when there is nothing to wait for (a range mapped at once, or
// every range when no thread could be started); the range must stay
// allocated until waitForPrefault of its ticket has returned.
std::uint64_t prefaultInBackground(void* data, size_t bytes);
// Returns once the range of ticket (and every range asked for before it) is
// mapped; at once for 0.
void waitForPrefault(std::uint64_t ticket);
constexpr size_t kBackgroundPrefaultMinBytes = size_t(4) << 20;

// Asks for the whole 2 MiB pages inside [data, data + bytes) as huge pages
// without mapping anything yet: each is then mapped on its first write, one
// fault per 2 MiB. Unlike prefaultMemory this never holds the process's
// memory map for long, so it suits work in the background that other
// threads must not wait for. Nothing happens where huge pages do not exist.
void adviseHugePages(void* data, size_t bytes);

// The program's allocator settings, made once at start-up before other
// threads exist (the program and its benchmarks call it; nothing else has to
// set anything). A big list's texts live in 8 MiB blocks and its arrays in a
// few larger ones; by default the allocator maps each of them fresh and
// gives it back when freed, so every load pays the first-touch cost again.
// Here blocks up to 32 MiB come from the heap, and up to 128 MiB of freed
// heap stay in the process, so a second load (a refresh, a search result, a
// cache read after a parse) writes into pages that are already mapped. The
// heap grows 16 MiB at a time. Returns false where these settings do not
// exist.
bool configureAllocator();

} // namespace vexo
