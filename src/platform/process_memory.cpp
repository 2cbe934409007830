/*
 * Measures how much physical memory this process occupies, in bytes: the working set on Windows,
 * the resident page count times the page size elsewhere. Failures give no value and, if the caller
 * passed a pointer, a reason.
 */
#include "platform/process_memory.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <psapi.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vexo {

std::optional<qint64> ProcessMemory::residentBytes(QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<qint64> {
        if (error)
            *error = why;
        return std::nullopt;
    };
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS pmc {};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc)))
        return fail(QStringLiteral("GetProcessMemoryInfo failed (code %1)").arg(GetLastError()));
    return qint64(pmc.WorkingSetSize);
#else
    // /proc/self/statm: size resident shared text lib data dt, in pages.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read /proc/self/statm: %1").arg(f.errorString()));
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    bool ok = false;
    // With fewer than two fields toLongLong is not called and ok stays false, so short and
    // non-numeric contents share one error.
    const qint64 pages = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : 0;
    if (!ok)
        return fail(QStringLiteral("unexpected /proc/self/statm contents"));
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return fail(QStringLiteral("page size unknown"));
    // For example, 2500 resident pages of 4096 bytes give 10240000.
    return pages * qint64(pageSize);
#endif
}

} // namespace vexo
