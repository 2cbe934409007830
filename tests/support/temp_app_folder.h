#pragma once
// A temporary application-support folder and preferences (INI) file for one
// test. Both are removed when the object goes away. QStandardPaths' test mode
// is switched on, so code that asks for the standard folders does not touch
// the user's own.
#include <QString>
#include <QTemporaryDir>

namespace vexo::test {

class TempAppFolder {
public:
    TempAppFolder();
    bool isValid() const { return m_dir.isValid(); }
    // The application-support folder (exists, empty at start).
    QString path() const;
    // The preferences file inside it ("preferences.ini"; not created).
    QString iniPath() const;
    // path() + "/" + relative.
    QString filePath(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace vexo::test
