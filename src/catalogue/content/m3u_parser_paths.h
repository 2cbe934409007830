#pragma once
// The M3U parser picks, once per process, how wide its line masks are: the
// #EXTINF: lines are classified thirty-two bytes at a time where the
// processor can, sixteen otherwise. Both give the same masks; tests switch
// the wide form off to check the other on any machine.

namespace vexo::m3u_parser_paths {

// Whether the wide form is in use.
bool wideMasks();
// Asks for the wide form (taken only where the processor has it) or the
// sixteen-byte one. For tests; not while a parse runs.
void setWideMasks(bool on);

// The form asked for while it lives; the one before is given back after.
class WideMasksFor {
public:
    explicit WideMasksFor(bool on)
        : m_before(wideMasks())
    {
        setWideMasks(on);
    }
    ~WideMasksFor() { setWideMasks(m_before); }
    WideMasksFor(const WideMasksFor&) = delete;
    WideMasksFor& operator=(const WideMasksFor&) = delete;

private:
    bool m_before;
};

} // namespace vexo::m3u_parser_paths
