#pragma once
// The system part of InstallerLauncher: a hold that keeps others from
// writing the file (Windows; nothing elsewhere) and the start of the
// installer process (Windows; refused elsewhere).
#include <QString>
#include <QStringList>

namespace vexo {

class SystemFileHold {
public:
    SystemFileHold() = default;
    ~SystemFileHold() { release(); }
    SystemFileHold(const SystemFileHold&) = delete;
    SystemFileHold& operator=(const SystemFileHold&) = delete;

    bool hold(const QString& path, QString* error);
    void release();

private:
    void* m_handle = nullptr;
};

bool startInstallerProcess(const QString& path, const QStringList& arguments, QString* error);

} // namespace vexo
