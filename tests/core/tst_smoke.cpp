/*
 * Creates a QML scene from a string to check that the Vexo.Shell module is found and that its
 * ShellInfo title reaches a binding.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>


class SmokeTest : public QObject {
    Q_OBJECT
private slots:
    void shellModuleLoads()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(&engine);
        c.setData("import QtQuick\nimport Vexo.Shell\nItem { property var p: PlaceholderPage {} ShellInfo { id: s } property string t: s.title }", QUrl());
        QScopedPointer<QObject> o(c.create());
        // A null object means the load failed; errorString names the cause.
        QVERIFY2(o, qPrintable(c.errorString()));
        QCOMPARE(o->property("t").toString(), QStringLiteral("VEXO Player Pro"));
    }
};

QTEST_MAIN(SmokeTest)
#include "tst_smoke.moc"
