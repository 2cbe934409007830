#pragma once
// Starting a downloaded installer. The installer file is held open from its
// digest check to its start so that nothing can replace it in between: the
// digest is read through the held handle, and on Windows the handle denies
// writing and deleting to everybody else. Only Windows starts installers;
// elsewhere startDetached verifies nothing more, starts nothing and says so.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;

namespace vexo {

class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;

    // Opens path for reading and holds it until release() or
    // startDetached(). False, with the reason in *error, when it cannot be
    // opened (or, on Windows, when somebody else has it open for writing).
    virtual bool hold(const QString& path, QString* error) = 0;
    // The held file, read from its start (null when none is held).
    virtual QIODevice* heldFile() = 0;
    virtual void release() = 0;
    // Starts the held file as a process of its own with these arguments
    // (no shell), then releases it. False, with the reason in *error, when
    // it was not started.
    virtual bool startDetached(const QStringList& arguments, QString* error) = 0;
};

// This system's launcher.
std::unique_ptr<InstallerLauncher> makeSystemInstallerLauncher();

} // namespace vexo
