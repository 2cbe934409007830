#include "platform/hardware_id_source.h"

#include <QSysInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vexo {
namespace {

#ifdef Q_OS_WIN
class RegistryHardwareIdSource final : public HardwareIdSource {
public:
    HardwareIdAnswer query() override
    {
        wchar_t buffer[128];
        DWORD size = sizeof(buffer);
        const LSTATUS rc = RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography",
                                        L"MachineGuid", RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY,
                                        nullptr, buffer, &size);
        if (rc != ERROR_SUCCESS)
            return {std::nullopt, QStringLiteral("registry read failed (code %1)").arg(long(rc))};
        return {QString::fromWCharArray(buffer), {}};
    }
};
#else
class MachineIdSource final : public HardwareIdSource {
public:
    HardwareIdAnswer query() override
    {
        const QByteArray id = QSysInfo::machineUniqueId();
        if (id.isEmpty())
            return {std::nullopt, QStringLiteral("the system reports no machine id")};
        return {QString::fromLatin1(id), {}};
    }
};
#endif

}  // namespace

std::unique_ptr<HardwareIdSource> makeSystemHardwareIdSource()
{
#ifdef Q_OS_WIN
    return std::make_unique<RegistryHardwareIdSource>();
#else
    return std::make_unique<MachineIdSource>();
#endif
}

}  // namespace vexo
