/*
 * Takes the libmpv loader through two failing loads and then a real one, all in a single process.
 * Qt Test runs the slots in declaration order, and the table behind mpvApi() is shared by them, so
 * the null check in the first slot holds only while nothing has loaded the library yet. The
 * failing cases steer the loader with LIBMPV_LIBRARY_PATH; the last runs without it and calls
 * through the table.
 */
#include "platform/mpv_loader.h"

#include <QtTest>

class MpvLoaderTest : public QObject {
    Q_OBJECT
private slots:
    // Runs first: a failed load must not publish a table.
    void missingOverrideFailsAndNamesThePath()
    {
        qputenv("LIBMPV_LIBRARY_PATH", "/nonexistent/libmpv.so");
        const vexo::MpvLoadResult r = vexo::loadMpvLibrary();
        // Cleared before the checks, since a failing QVERIFY returns at once and would leave the
        // override set for later slots.
        qunsetenv("LIBMPV_LIBRARY_PATH");
        QVERIFY(r.api == nullptr);
        QVERIFY(vexo::mpvApi() == nullptr);
        // Comparing the whole list shows that an override replaces the system names: a fallback
        // attempt would add an entry.
        QCOMPARE(r.tried, QStringList { QStringLiteral("/nonexistent/libmpv.so") });
        QVERIFY2(r.error.contains(QStringLiteral("/nonexistent/libmpv.so")), qPrintable(r.error));
        QVERIFY(r.loadedFrom.isEmpty());
    }

    void libraryWithoutMpvSymbolsIsRejected()
    {
        // A real shared library that is not libmpv.
        const QString other = QStringLiteral("libz.so.1");
        qputenv("LIBMPV_LIBRARY_PATH", other.toLocal8Bit());
        const vexo::MpvLoadResult r = vexo::loadMpvLibrary();
        qunsetenv("LIBMPV_LIBRARY_PATH");
        QVERIFY(r.api == nullptr);
        QVERIFY2(r.error.contains(QStringLiteral("mpv_client_api_version")), qPrintable(r.error));
    }

    void systemLibmpvLoadsWithEveryEntryPoint()
    {
        const vexo::MpvLoadResult r = vexo::loadMpvLibrary();
        QVERIFY2(r.api, qPrintable(r.error));
        QCOMPARE(vexo::mpvApi(), r.api);
        QCOMPARE(r.tried.first(), QStringLiteral("libmpv.so.2"));
        QVERIFY(!r.loadedFrom.isEmpty());
        QVERIFY(r.api->client_api_version() >= MPV_MAKE_VERSION(2, 0));
        QVERIFY(r.api->render_context_free != nullptr);
        QVERIFY(r.api->hook_continue != nullptr);

        // The table actually drives the library.
        mpv_handle* h = r.api->create();
        QVERIFY(h);
        // Set between create and initialize, so that the player starts without needing a display.
        QCOMPARE(r.api->set_option_string(h, "vo", "null"), 0);
        QCOMPARE(r.api->initialize(h), 0);
        r.api->terminate_destroy(h);

        // A second call answers the same table.
        QCOMPARE(vexo::loadMpvLibrary().api, r.api);
    }
};

QTEST_GUILESS_MAIN(MpvLoaderTest)
#include "tst_mpv_loader.moc"
