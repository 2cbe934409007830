#pragma once
// The machine id handed to the device identity.
#include <QString>
#include <optional>

namespace vexo {

class HardwareIdSource;

// The id in "reg query HKLM\SOFTWARE\Microsoft\Cryptography /v MachineGuid"
// output: the first match of MachineGuid\s+REG_SZ\s+([0-9a-fA-F-]{36}).
std::optional<QString> parseRegQueryMachineGuid(const QString& regOutput);

// Trimmed and lower-cased; none when shorter than 8 characters or equal to
// the placeholder id "9774d56d682e549c".
std::optional<QString> sanitizeHardwareId(const std::optional<QString>& raw);

// The source's answer through sanitizeHardwareId. When there is none, the
// debug line "[HWID] unavailable: " + the reason.
std::optional<QString> readHardwareId(HardwareIdSource& source);
// The same with the platform's own source.
std::optional<QString> readHardwareId();

} // namespace vexo
