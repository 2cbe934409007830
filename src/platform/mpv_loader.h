#pragma once
// Finds libmpv at run time and resolves the entry points the player uses.
//
// Search order: the file named by LIBMPV_LIBRARY_PATH when it is set (a
// developer override), otherwise the platform's usual names: "libmpv.so.2",
// "libmpv.so.1" on Linux; "libmpv-2.dll", "mpv-2.dll", "mpv-1.dll" on Windows,
// taken only from the application folder and System32.
#include "platform/mpv_api.h"

#include <QString>
#include <QStringList>

namespace vexo {

struct MpvLoadResult {
    const MpvApi* api = nullptr; // null when loading failed
    QString error; // why it failed (names the library or symbol)
    QStringList tried; // every name or path handed to the loader
    QString loadedFrom; // the file that was loaded
};

// Loads libmpv (once per process; later calls answer the first result when it
// succeeded), checks that its client API is at least 2.0 and, on success,
// publishes the table through setMpvApi(). The library stays loaded for the
// life of the process.
MpvLoadResult loadMpvLibrary();

// The names tried when LIBMPV_LIBRARY_PATH is not set.
QStringList defaultMpvLibraryNames();

} // namespace vexo
