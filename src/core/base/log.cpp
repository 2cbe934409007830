#include "core/base/log.h"

#include <cstdio>

namespace vexo {
void debugLog(const QString& line)
{
#ifndef VEXO_RELEASE_BUILD
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
#else
    Q_UNUSED(line);
#endif
}

void vexoStdout(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stdout, "%s\n", bytes.constData());
    std::fflush(stdout);
}
} // namespace vexo
