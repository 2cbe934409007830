/*
 * Reads the machine's id from the platform, with one source class compiled in per system and
 * handed out through the factory. Both classes answer either an id with an empty error, or no id
 * with the reason, so callers can test the optional alone. Nothing is cached: each query asks the
 * system again.
 */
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
        // The 64-bit view: a 32-bit process would otherwise be redirected to
        // the 32-bit view, which has no MachineGuid.
        HKEY key = nullptr;
        LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", 0,
            KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
        if (rc != ERROR_SUCCESS)
            return { std::nullopt, QStringLiteral("registry key not readable (code %1)").arg(long(rc)) };
        wchar_t buffer[128] = {};
        // The size is in bytes: with Windows' 2-byte wchar_t the buffer has 256 and 254 are
        // offered, so the last character stays zero. A longer value makes the read fail instead of
        // being cut short.
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        DWORD type = 0;
        rc = RegQueryValueExW(key, L"MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS || type != REG_SZ)
            return { std::nullopt, QStringLiteral("MachineGuid not readable (code %1)").arg(long(rc)) };
        // The buffer keeps one terminating zero that the read cannot overwrite.
        return { QString::fromWCharArray(buffer), {} };
    }
};
#else
class MachineIdSource final : public HardwareIdSource {
public:
    HardwareIdAnswer query() override
    {
        const QByteArray id = QSysInfo::machineUniqueId();
        // An empty id becomes no id, so callers don't take it for a real one.
        if (id.isEmpty())
            return { std::nullopt, QStringLiteral("the system reports no machine id") };
        return { QString::fromLatin1(id), {} };
    }
};
#endif

} // namespace

std::unique_ptr<HardwareIdSource> makeSystemHardwareIdSource()
{
#ifdef Q_OS_WIN
    return std::make_unique<RegistryHardwareIdSource>();
#else
    return std::make_unique<MachineIdSource>();
#endif
}

} // namespace vexo
