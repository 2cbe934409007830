#pragma once
// The process's current resident memory as the operating system reports it.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace vexo {

struct ProcessMemory {
    // Resident bytes, or none with the reason in *error.
    static std::optional<qint64> residentBytes(QString* error = nullptr);
};

} // namespace vexo
