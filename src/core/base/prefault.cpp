#include "core/base/prefault.h"

#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vexo {

namespace {
// Below this a range is not worth a system call.
constexpr size_t kPrefaultMinBytes = size_t(64) << 10;
} // namespace

void prefaultMemory(void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!data || bytes < kPrefaultMinBytes)
        return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

bool configureAllocator()
{
#if defined(__GLIBC__)
    bool ok = mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;
    ok = mallopt(M_TRIM_THRESHOLD, 128 << 20) == 1 && ok;
    ok = mallopt(M_TOP_PAD, 16 << 20) == 1 && ok;
    return ok;
#else
    return false;
#endif
}

} // namespace vexo
