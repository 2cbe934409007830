#pragma once
// Where the machine's own id comes from. The answer is raw: callers pass it
// through sanitizeHardwareId (core/base/hardware_id.h).
#include <QString>
#include <memory>
#include <optional>

namespace vexo {

struct HardwareIdAnswer {
    std::optional<QString> id; // none when the platform has no id
    QString error; // why there is none, for the debug log
};

class HardwareIdSource {
public:
    virtual ~HardwareIdSource() = default;
    virtual HardwareIdAnswer query() = 0;
};

// The platform's answer: on Windows the registry value
// HKLM\SOFTWARE\Microsoft\Cryptography\MachineGuid read through the registry
// API from the 64-bit view (no child process); elsewhere the machine id that
// QSysInfo::machineUniqueId() reports (/etc/machine-id on Linux).
std::unique_ptr<HardwareIdSource> makeSystemHardwareIdSource();

} // namespace vexo
