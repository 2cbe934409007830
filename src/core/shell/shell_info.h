#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexo {
// Placeholder so the shell area has a C++ source until the root view lands.
class ShellInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    using QObject::QObject;
    QString title() const { return QStringLiteral("VEXO Player Pro"); }
};
}  // namespace vexo
