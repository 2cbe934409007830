// The portal QR code: it decodes back to its text, keeps error correction
// M, draws nothing for a blank text, and fills its edge exactly with
// touching square modules.
#include "portal/qr_code.h"
#include "portal/zbar_decode.h"

#include <QtTest>

using namespace vexo;
using namespace vexo::test;

class QrCodeTest : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("edge");
        QTest::newRow("portal link, 150 px")
            << "https://backend.example/portal#id=0a%3A1b%3A2c%3A3d%3A4e%3A5f&key=123456" << 150;
        QTest::newRow("portal link, 96 px")
            << "https://backend.example/portal#id=0a%3A1b%3A2c%3A3d%3A4e%3A5f&key=123456" << 96;
        QTest::newRow("generated key")
            << "https://b.example/portal#id=02%3A00%3A00%3A00%3A00%3A01&key=23456789AB" << 150;
        QTest::newRow("non-ASCII") << QStringLiteral(
            "https://b.example/portal#n=\u0645\u0631\u062D\u0628\u0627")
                                   << 200;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, edge);
        const std::optional<QrMatrix> m = encodeQr(text);
        QVERIFY(m);
        QCOMPARE(m->ecc, 'M');
        const QImage image = renderQrImage(text, edge);
        QCOMPARE(image.size(), QSize(edge, edge));
        QCOMPARE(decodeQrCodes(image), QStringList { text });
    }

    // A short text would fit at a higher level in the same version; the
    // level stays M.
    void levelIsNotBoosted()
    {
        const std::optional<QrMatrix> m = encodeQr(QStringLiteral("A"));
        QVERIFY(m);
        QCOMPARE(m->version, 1);
        QCOMPARE(m->ecc, 'M');
    }

    void blankTextDrawsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   \t");
    }
    void blankTextDrawsNothing()
    {
        QFETCH(QString, text);
        QVERIFY(!encodeQr(text));
        QVERIFY(renderQrImage(text, 150).isNull());
        QrCodeItem item;
        item.setText(text);
        QVERIFY(!item.hasCode());
        QCOMPARE(item.implicitWidth(), 0.0);
        QCOMPARE(item.implicitHeight(), 0.0);
    }

    // No quiet zone: the finder patterns touch the corners; every pixel is
    // one of the two colours (no antialiased seams); module rows are laid
    // on whole pixels that cover the edge.
    void exactEdgeWithoutGaps()
    {
        const QString text = QStringLiteral("https://backend.example/portal#id=0a%3A1b&key=123456");
        const std::optional<QrMatrix> m = encodeQr(text);
        QVERIFY(m);
        const int edge = 150; // not a multiple of the module count
        QVERIFY(edge % m->size != 0);
        const QImage image = renderQrImage(text, edge);
        const QRgb dark = kQrModuleColor;
        QCOMPARE(image.pixel(0, 0), dark);
        QCOMPARE(image.pixel(edge - 1, 0), dark);
        QCOMPARE(image.pixel(0, edge - 1), dark);
        // The bottom-right corner is data, not a finder pattern: compare
        // with the matrix there.
        QCOMPARE(image.pixel(edge - 1, edge - 1) == dark, m->at(m->size - 1, m->size - 1));
        for (int y = 0; y < edge; ++y) {
            for (int x = 0; x < edge; ++x) {
                const QRgb p = image.pixel(x, y);
                QVERIFY2(
                    p == dark || p == qRgb(255, 255, 255), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
        // Each module's pixels follow its cell: sample the centre of every cell.
        for (int my = 0; my < m->size; ++my) {
            for (int mx = 0; mx < m->size; ++mx) {
                const int cx = int((qint64(mx) * edge / m->size + qint64(mx + 1) * edge / m->size) / 2);
                const int cy = int((qint64(my) * edge / m->size + qint64(my + 1) * edge / m->size) / 2);
                QCOMPARE(image.pixel(cx, cy) == dark, m->at(mx, my));
            }
        }
    }
};

QTEST_GUILESS_MAIN(QrCodeTest)
#include "tst_qr_code.moc"
