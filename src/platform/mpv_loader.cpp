/*
 * Finds a usable libmpv, fills the function table from it and publishes that table for the rest of
 * the program. Candidates are tried in order, and each must load, have every entry point and
 * report a new enough client API; the first that passes wins. Reasons for rejected candidates are
 * gathered into one error text. A mutex covers the whole search, and a success is remembered while
 * a failure is not, so a later call after a failure searches again.
 */
#include "platform/mpv_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vexo {
namespace {

QMutex g_mutex;
// Static storage, because the published pointer refers to it for the rest of the run. It is
// written once, under g_mutex.
MpvApi g_table;
MpvLoadResult g_loaded; // set once a load succeeded

// Looks up one symbol and casts it to the slot's own function type. A missing name is recorded
// without stopping, so the error can list all of them at once.
template <typename Fn> bool resolveInto(QLibrary& lib, const char* name, Fn& slot, QStringList& missing)
{
    slot = reinterpret_cast<Fn>(lib.resolve(name));
    if (!slot)
        missing << QString::fromLatin1(name);
    return slot != nullptr;
}

// Resolves every entry point; answers the names that were missing.
QStringList resolveAll(QLibrary& lib, MpvApi& t)
{
    QStringList missing;
// Builds the exported name from the member's name: client_api_version is looked up as
// "mpv_client_api_version". A member added to MpvApi needs a line here too, or it stays null
// without being reported as missing.
#define VEXO_MPV_RESOLVE(member) resolveInto(lib, "mpv_" #member, t.member, missing)
    VEXO_MPV_RESOLVE(client_api_version);
    VEXO_MPV_RESOLVE(error_string);
    VEXO_MPV_RESOLVE(free);
    VEXO_MPV_RESOLVE(create);
    VEXO_MPV_RESOLVE(initialize);
    VEXO_MPV_RESOLVE(destroy);
    VEXO_MPV_RESOLVE(terminate_destroy);
    VEXO_MPV_RESOLVE(set_option_string);
    VEXO_MPV_RESOLVE(command);
    VEXO_MPV_RESOLVE(command_async);
    VEXO_MPV_RESOLVE(command_node_async);
    VEXO_MPV_RESOLVE(set_property);
    VEXO_MPV_RESOLVE(set_property_string);
    VEXO_MPV_RESOLVE(set_property_async);
    VEXO_MPV_RESOLVE(get_property);
    VEXO_MPV_RESOLVE(get_property_string);
    VEXO_MPV_RESOLVE(get_property_async);
    VEXO_MPV_RESOLVE(observe_property);
    VEXO_MPV_RESOLVE(unobserve_property);
    VEXO_MPV_RESOLVE(event_name);
    VEXO_MPV_RESOLVE(request_log_messages);
    VEXO_MPV_RESOLVE(wait_event);
    VEXO_MPV_RESOLVE(wakeup);
    VEXO_MPV_RESOLVE(set_wakeup_callback);
    VEXO_MPV_RESOLVE(free_node_contents);
    VEXO_MPV_RESOLVE(hook_add);
    VEXO_MPV_RESOLVE(hook_continue);
    VEXO_MPV_RESOLVE(render_context_create);
    VEXO_MPV_RESOLVE(render_context_set_parameter);
    VEXO_MPV_RESOLVE(render_context_get_info);
    VEXO_MPV_RESOLVE(render_context_set_update_callback);
    VEXO_MPV_RESOLVE(render_context_update);
    VEXO_MPV_RESOLVE(render_context_render);
    VEXO_MPV_RESOLVE(render_context_report_swap);
    VEXO_MPV_RESOLVE(render_context_free);
#undef VEXO_MPV_RESOLVE
    return missing;
}

// The major number is in the upper bits and the minor in the low 16: 131073 (0x20001) gives "2.1".
QString versionText(unsigned long v)
{
    return QStringLiteral("%1.%2").arg(v >> 16).arg(v & 0xffff);
}

#ifdef Q_OS_WIN
// Bare DLL names would follow the DLL search order (current folder, PATH).
// Only the application folder and System32 are searched.
QStringList windowsCandidates(const QStringList& names)
{
    QStringList out;
    const QString appDir = QCoreApplication::applicationDirPath();
    wchar_t sys[MAX_PATH];
    const UINT n = GetSystemDirectoryW(sys, MAX_PATH);
    // GetSystemDirectoryW answers 0 on failure and the needed size when the buffer is too small;
    // both leave sysDir empty and its candidates out.
    const QString sysDir = (n > 0 && n < MAX_PATH) ? QString::fromWCharArray(sys, int(n)) : QString();
    // Names come before folders: the first name in System32 is tried ahead of the second name in
    // the application folder.
    for (const QString& name : names) {
        if (!appDir.isEmpty())
            out << QDir::toNativeSeparators(QDir(appDir).filePath(name));
        if (!sysDir.isEmpty())
            out << QDir::toNativeSeparators(QDir(sysDir).filePath(name));
    }
    return out;
}
#endif

} // namespace

QStringList defaultMpvLibraryNames()
{
#ifdef Q_OS_WIN
    return { QStringLiteral("libmpv-2.dll"), QStringLiteral("mpv-2.dll"), QStringLiteral("mpv-1.dll") };
#else
    return { QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1") };
#endif
}

MpvLoadResult loadMpvLibrary()
{
    QMutexLocker lock(&g_mutex);
    if (g_loaded.api)
        return g_loaded;

    MpvLoadResult result;
    QStringList candidates;
    const QByteArray overridePath = qgetenv("LIBMPV_LIBRARY_PATH");
    // The override replaces the usual names altogether; if it fails there is no fall back to them.
    if (!overridePath.isEmpty()) {
        candidates << QString::fromLocal8Bit(overridePath);
    } else {
#ifdef Q_OS_WIN
        candidates = windowsCandidates(defaultMpvLibraryNames());
#else
        candidates = defaultMpvLibraryNames();
#endif
    }

    QStringList errors;
    for (const QString& candidate : candidates) {
        result.tried << candidate;
        // A path (rather than a bare name) that is not there: say so plainly,
        // instead of the loader's message about the name variants it tried.
        if (QFileInfo(candidate).isAbsolute() && !QFileInfo::exists(candidate)) {
            errors << QStringLiteral("%1: no such file").arg(candidate);
            continue;
        }
        // A QLibrary that goes away leaves its library loaded (only unload()
        // unloads it), so the resolved entry points stay valid for the run.
        QLibrary lib(candidate);
        if (!lib.load()) {
            errors << lib.errorString();
            continue;
        }
        // Filled locally, so a rejected candidate never leaves pointers in the shared table.
        MpvApi table;
        const QStringList missing = resolveAll(lib, table);
        if (!missing.isEmpty()) {
            errors << QStringLiteral("%1: missing symbols %2")
                          .arg(candidate, missing.join(QStringLiteral(", ")));
            // Needed explicitly, since the QLibrary's destructor would leave the rejected library
            // loaded.
            lib.unload();
            continue;
        }
        const unsigned long version = table.client_api_version();
        // MPV_MAKE_VERSION(2, 0) is 2 << 16 = 131072, so a 1.x library is refused even when it has
        // all the symbols.
        if (version < MPV_MAKE_VERSION(2, 0)) {
            errors
                << QStringLiteral("%1: client API %2 is older than 2.0").arg(candidate, versionText(version));
            lib.unload();
            continue;
        }
        // The table is filled before its address is published, so mpvApi() never hands out a
        // half-filled one.
        g_table = table;
        result.api = &g_table;
        result.loadedFrom = lib.fileName().isEmpty() ? candidate : lib.fileName();
        setMpvApi(&g_table);
        g_loaded = result;
        return result;
    }

    result.error = QStringLiteral("libmpv could not be loaded (tried: %1): %2")
                       .arg(result.tried.join(QStringLiteral(", ")), errors.join(QStringLiteral("; ")));
    return result;
}

} // namespace vexo
