#include "core/base/prefault.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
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

namespace {

// The thread of prefaultInBackground and the ranges it has yet to map. It
// lives as long as the process (made once, never destroyed: it may still
// wait for work while the process ends).
class BackgroundMapper {
public:
    // Whether the thread runs; when it could not be started, ranges are
    // mapped by their callers.
    bool running = false;

    BackgroundMapper()
    {
        try {
            std::thread([this] { run(); }).detach();
            running = true;
        } catch (...) {
        }
    }

    std::uint64_t ask(void* data, size_t bytes)
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t ticket = ++m_asked;
        m_ranges.push_back({ static_cast<char*>(data), bytes, ticket });
        m_work.notify_one();
        return ticket;
    }

    void wait(std::uint64_t ticket)
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [&] { return m_finished >= ticket; });
    }

private:
    struct Range {
        char* data;
        size_t bytes;
        std::uint64_t ticket;
    };

    void run()
    {
        for (;;) {
            Range r;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [&] { return !m_ranges.empty(); });
                r = m_ranges.front();
                m_ranges.pop_front();
            }
            mapBackwards(r.data, r.bytes);
            std::lock_guard lock(m_mutex);
            m_finished = r.ticket;
            m_done.notify_all();
        }
    }

    // The range from its end to its start in steps of 2 MiB (at 2 MiB
    // boundaries), up to the first step whose pages are all there. (Its
    // huge pages were asked for when it was handed over.)
    static void mapBackwards(char* data, size_t bytes)
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        constexpr uintptr_t kStep = uintptr_t(2) << 20;
        static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t from = uintptr_t(data), to = uintptr_t(data) + bytes;
        unsigned char there[kStep / 4096];
        for (uintptr_t end = to; end > from;) {
            const uintptr_t start = std::max(from, ((end - 1) & ~(kStep - 1)));
            // The whole pages of the step.
            const uintptr_t a = (start + page - 1) & ~(page - 1), b = end & ~(page - 1);
            if (b > a && (b - a) / page <= sizeof(there)
                && mincore(reinterpret_cast<void*>(a), size_t(b - a), there) == 0) {
                bool all = true;
                for (size_t i = 0; i < (b - a) / page && all; ++i)
                    all = there[i] & 1;
                if (all)
                    return; // the filling reached this far
            }
            if (b > a)
                madvise(reinterpret_cast<void*>(a), size_t(b - a), MADV_POPULATE_WRITE);
            end = start;
        }
#else
        (void)data;
        (void)bytes;
#endif
    }

    std::mutex m_mutex;
    std::condition_variable m_work, m_done;
    std::deque<Range> m_ranges;
    std::uint64_t m_asked = 0;
    std::uint64_t m_finished = 0;
};

BackgroundMapper& backgroundMapper()
{
    static BackgroundMapper* const mapper = new BackgroundMapper;
    return *mapper;
}

} // namespace

std::uint64_t prefaultInBackground(void* data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (!data || bytes < kPrefaultMinBytes)
        return 0;
    if (bytes >= kBackgroundPrefaultMinBytes) {
        BackgroundMapper& mapper = backgroundMapper();
        if (mapper.running) {
            // The caller fills the range from its start while the thread
            // may still be busy with earlier ranges: asked for as huge pages
            // now, the caller's own first writes take 2 MiB at a fault
            // instead of 4 KiB.
            adviseHugePages(data, bytes);
            return mapper.ask(data, bytes);
        }
    }
#endif
    prefaultMemory(data, bytes);
    return 0;
}

void waitForPrefault(std::uint64_t ticket)
{
    if (ticket != 0)
        backgroundMapper().wait(ticket);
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
