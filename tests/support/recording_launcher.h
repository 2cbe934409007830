#pragma once
// An installer launcher for tests: it holds the file as the system's
// launcher does and records what it would start instead of starting it.
#include "platform/installer_launcher.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <memory>

namespace vexo::test {

class RecordingLauncher : public vexo::InstallerLauncher {
public:
    struct Log {
        QStringList startedPaths;
        QList<QStringList> startedArguments;
        bool fail = false;
    };
    explicit RecordingLauncher(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {
    }
    bool hold(const QString& path, QString* error) override
    {
        m_file = std::make_unique<QFile>(path);
        if (!m_file->open(QIODevice::ReadOnly)) {
            *error = m_file->errorString();
            m_file.reset();
            return false;
        }
        return true;
    }
    QIODevice* heldFile() override { return m_file.get(); }
    void release() override { m_file.reset(); }
    bool startDetached(const QStringList& arguments, QString* error) override
    {
        if (m_log->fail) {
            *error = QStringLiteral("refused");
            release();
            return false;
        }
        m_log->startedPaths.append(m_file->fileName());
        m_log->startedArguments.append(arguments);
        release();
        return true;
    }

private:
    std::shared_ptr<Log> m_log;
    std::unique_ptr<QFile> m_file;
};

} // namespace vexo::test
