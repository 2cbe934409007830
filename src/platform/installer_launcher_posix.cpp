#include "platform/installer_launcher_system.h"

namespace vexo {

// Other systems neither lock the file nor start a downloaded installer.
bool SystemFileHold::hold(const QString&, QString*)
{
    return true;
}

void SystemFileHold::release()
{
    m_handle = nullptr;
}

bool startInstallerProcess(const QString&, const QStringList&, QString* error)
{
    if (error)
        *error
            = QStringLiteral("installers are started on Windows only; the verified file was left in place");
    return false;
}

} // namespace vexo
