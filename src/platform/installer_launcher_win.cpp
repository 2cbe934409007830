#include "platform/installer_launcher_system.h"

#include <QProcess>
#include <windows.h>

namespace vexo {

bool SystemFileHold::hold(const QString& path, QString* error)
{
    release();
    // Sharing read only: while this handle is open nobody can open the file
    // for writing or delete it.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, FILE_SHARE_READ,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = QStringLiteral("the installer could not be held (error %1)").arg(GetLastError());
        return false;
    }
    m_handle = h;
    return true;
}

void SystemFileHold::release()
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

bool startInstallerProcess(const QString& path, const QStringList& arguments, QString* error)
{
    if (QProcess::startDetached(path, arguments))
        return true;
    if (error)
        *error = QStringLiteral("the installer did not start");
    return false;
}

} // namespace vexo
