#pragma once
// Debug log. Lines begin with a bracketed upper-case tag ("[LOAD M3U] ").
// Release builds do not write it. Lines meant for standard output in every
// build use vexoStdout() instead.
#include <QString>

namespace vexo {
void debugLog(const QString& line);
void vexoStdout(const QString& line);
} // namespace vexo
