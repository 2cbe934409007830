/*
 * Keeps an installer open from hold() until it is started or released, pairing a QFile for reading
 * with the system's own hold. A launcher holds one file at a time, and a new hold() drops the
 * earlier one even if it then fails. Starting needs a held file and ends the hold whether or not
 * the process started.
 */
#include "platform/installer_launcher.h"

#include "platform/installer_launcher_system.h"

#include <QFile>

namespace vexo {

namespace {

// The held file as a QFile, with the system's own hold beside it
// (installer_launcher_win.cpp, installer_launcher_posix.cpp).
class FileHoldingLauncher : public InstallerLauncher {
public:
    bool hold(const QString& path, QString* error) override
    {
        release();
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) {
            if (error)
                *error = file->errorString();
            return false;
        }
        if (!m_system.hold(path, error))
            return false;
        // Stored only once both holds succeeded, so a set m_file means that the system hold is in
        // place too.
        m_file = std::move(file);
        return true;
    }
    QIODevice* heldFile() override
    {
        if (m_file)
            m_file->seek(0);
        return m_file.get();
    }
    void release() override
    {
        m_file.reset();
        m_system.release();
    }
    bool startDetached(const QStringList& arguments, QString* error) override
    {
        if (!m_file) {
            if (error)
                *error = QStringLiteral("no installer is held");
            return false;
        }
        const QString path = m_file->fileName();
        const bool started = startInstallerProcess(path, arguments, error);
        // Released only after the start attempt, so the file stays held while the system opens it.
        release();
        return started;
    }

private:
    std::unique_ptr<QFile> m_file;
    SystemFileHold m_system;
};

} // namespace

} // namespace vexo

namespace vexo {

std::unique_ptr<InstallerLauncher> makeSystemInstallerLauncher()
{
    return std::make_unique<FileHoldingLauncher>();
}

} // namespace vexo
