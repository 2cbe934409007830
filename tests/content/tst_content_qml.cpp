// The QML view of the catalogue: the state singleton, its item model and the
// process-wide values.
#include "catalogue/content/content_qml.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

using namespace vexo;

// Covers the two ways QML reads the catalogue: bindings to the singletons, made from a small QML
// text, and the roles of the item model, read directly.
class ContentQmlTest : public QObject {
    Q_OBJECT
private slots:
    void singletonsAreReadable()
    {
        QQmlEngine engine;
        // The import of Vexo.Content is looked up under this resource path.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent c(&engine);
        c.setData("import QtQml\nimport Vexo.Content\nQtObject {\n"
                  "  property bool busy: ContentStatus.contentLoadBusy\n"
                  "  property string notice: ContentStatus.contentNotice\n"
                  "  property string kind: ContentState.kind\n"
                  "  property int shown: ContentState.visibleItems.count\n}",
            QUrl());
        // A failed import or an unknown property can give a null object, and errorString() then
        // tells the cause.
        std::unique_ptr<QObject> o(c.create());
        QVERIFY2(o, qPrintable(c.errorString()));
        QCOMPARE(o->property("busy").toBool(), false);
        QCOMPARE(o->property("kind").toString(), QStringLiteral("initial"));
        QCOMPARE(o->property("shown").toInt(), 0);
        // Set after the object was made, so the new values can reach it just through the change
        // signals of the bindings.
        ContentObservables::instance().setContentLoadBusy(true);
        ContentObservables::instance().setContentNotice(QStringLiteral("content.restartToRefresh"));
        QCOMPARE(o->property("busy").toBool(), true);
        QCOMPARE(o->property("notice").toString(), QStringLiteral("content.restartToRefresh"));
        // The instance is shared by the whole process, so the busy flag is put back for later
        // tests.
        ContentObservables::instance().setContentLoadBusy(false);
    }

    void itemsModel()
    {
        ContentItemsModel m;
        ItemVector v(2);
        v[0].id = "a";
        v[0].name = "A";
        v[0].type = "live";
        v[1].id = "b";
        v[1].name = "B";
        v[1].logoUrl = "http://l/b.png";
        m.setItems(makeItemList(std::move(v)));
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.data(m.index(1), ContentItemsModel::NameRole).toString(), QStringLiteral("B"));
        QCOMPARE(
            m.data(m.index(1), ContentItemsModel::LogoUrlRole).toString(), QStringLiteral("http://l/b.png"));
        // The first item has no logo address; the role gives an empty text for it.
        QCOMPARE(m.data(m.index(0), ContentItemsModel::LogoUrlRole).toString(), QString());
        // The role is called itemId because id has a meaning of its own in QML.
        QVERIFY(m.roleNames().values().contains("itemId"));
    }
};

QTEST_MAIN(ContentQmlTest)
#include "tst_content_qml.moc"
