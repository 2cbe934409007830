/*
 * Turns the platform's machine id into a normalised one, or none. The reader without arguments
 * makes the system source and hands it to the other reader, which queries it once, cleans the
 * answer and logs why nothing usable came. The registry text parser stands apart: it returns its
 * match as found, uncleaned.
 */
#include "core/base/hardware_id.h"

#include "core/base/log.h"
#include "platform/hardware_id_source.h"

#include <QRegularExpression>

namespace vexo {

std::optional<QString> parseRegQueryMachineGuid(const QString& regOutput)
{
    static const QRegularExpression re(QStringLiteral("MachineGuid\\s+REG_SZ\\s+([0-9a-fA-F-]{36})"));
    const QRegularExpressionMatch m = re.match(regOutput);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

std::optional<QString> sanitizeHardwareId(const std::optional<QString>& raw)
{
    if (!raw)
        return std::nullopt;
    // Trimming comes before the length check, so padding cannot lift a short id to 8 characters.
    const QString id = raw->trimmed().toLower();
    if (id.size() < 8 || id == QLatin1String("9774d56d682e549c"))
        return std::nullopt;
    return id;
}

std::optional<QString> readHardwareId(HardwareIdSource& source)
{
    const HardwareIdAnswer answer = source.query();
    std::optional<QString> id = sanitizeHardwareId(answer.id);
    if (!id) {
        debugLog(QStringLiteral("[HWID] unavailable: ")
            + (answer.id ? QStringLiteral("the id is not usable")
                         : (answer.error.isEmpty() ? QStringLiteral("no id") : answer.error)));
    }
    return id;
}

std::optional<QString> readHardwareId()
{
    const auto source = makeSystemHardwareIdSource();
    return readHardwareId(*source);
}

} // namespace vexo
