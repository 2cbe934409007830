#include "core/base/memory_monitor.h"

#include "core/base/log.h"
#include "platform/process_memory.h"

namespace vexo {
namespace {
MemoryMonitor* g_instance = nullptr;
const QLatin1String kListLoaded("list loaded:");
} // namespace

MemoryMonitor::MemoryMonitor()
    : MemoryMonitor([](QString* error) { return ProcessMemory::residentBytes(error); })
{
}

MemoryMonitor::MemoryMonitor(RssSource source)
    : m_source(std::move(source))
{
}

void MemoryMonitor::createInstance()
{
    if (!g_instance)
        g_instance = new MemoryMonitor(); // kept for the run
}

MemoryMonitor& MemoryMonitor::instance()
{
    createInstance();
    return *g_instance;
}

bool MemoryMonitor::setStage(const QString& label)
{
    const QString previous = m_stage;
    m_stage = label;
    if (!previous.startsWith(kListLoaded) || label.startsWith(kListLoaded))
        return true;
    QString error;
    const std::optional<qint64> now = m_source(&error);
    if (!now) {
        debugLog(QStringLiteral("[MEMORY] resident size unavailable: ") + error);
        return false;
    }
    m_peakRss = *now;
    return updatePeakRss();
}

bool MemoryMonitor::updatePeakRss(QString* error)
{
    QString why;
    const std::optional<qint64> now = m_source(&why);
    if (!now) {
        if (error)
            *error = why;
        return false;
    }
    m_peakRss = std::max(m_peakRss, *now);
    return true;
}

} // namespace vexo
