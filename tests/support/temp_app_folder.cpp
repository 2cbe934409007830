/*
 * Keeps one test's files under a single QTemporaryDir and hands out paths inside it.
 */
#include "support/temp_app_folder.h"

#include <QStandardPaths>

namespace vexo::test {

TempAppFolder::TempAppFolder()
{
    // Applies to the whole process and stays on after this object is gone.
    QStandardPaths::setTestModeEnabled(true);
}

QString TempAppFolder::path() const
{
    return m_dir.path();
}

QString TempAppFolder::iniPath() const
{
    return filePath(QStringLiteral("preferences.ini"));
}

QString TempAppFolder::filePath(const QString& relative) const
{
    return m_dir.filePath(relative);
}

} // namespace vexo::test
