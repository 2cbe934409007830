#include "core/base/prefault.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vexo {

bool prefaultMemory(void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!data || bytes < kPrefaultMinBytes)
        return false;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + bytes) & ~(page - 1);
    if (to <= from)
        return false;
    // Memory used before (a heap block freed and handed out again) is mostly
    // mapped already. Asking for mapped pages again still costs a walk per
    // small page, several times what asking which pages are there costs, so
    // only the pages that are not there are asked for.
    constexpr size_t kChunkPages = 4096;
    unsigned char there[kChunkPages];
    bool ok = true;
    bool advised = false;
    for (uintptr_t chunk = from; chunk < to; chunk += kChunkPages * page) {
        const size_t pages = std::min<size_t>(kChunkPages, (to - chunk) / page);
        if (mincore(reinterpret_cast<void*>(chunk), pages * page, there) != 0) {
            // Not known: every page is asked for.
            std::memset(there, 0, pages);
        }
        for (size_t i = 0; i < pages;) {
            if (there[i] & 1) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < pages && !(there[end] & 1))
                ++end;
            if (!advised) {
                // The whole 2 MiB pages of the range as huge pages: mapped in
                // one step they are ready at once, while small pages that were
                // mapped still cost on their first write.
                adviseHugePages(data, bytes);
                advised = true;
            }
            ok = madvise(reinterpret_cast<void*>(chunk + i * page), (end - i) * page, MADV_POPULATE_WRITE)
                    == 0
                && ok;
            i = end;
        }
    }
    return ok;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}

void adviseHugePages(void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    if (!data)
        return;
    const uintptr_t from = (uintptr_t(data) + huge - 1) & ~(huge - 1);
    const uintptr_t to = (uintptr_t(data) + bytes) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_HUGEPAGE);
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
