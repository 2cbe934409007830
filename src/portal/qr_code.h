#pragma once
// QR codes of the portal links: error correction M (never raised), the
// smallest version that holds the text, square modules in 0xFF06111F on
// white, no quiet zone, and an exact edge length without gaps between
// modules. QrCodeItem paints one in QML (`QrCode { text: …; size: 150 }`).
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace vexo {

inline constexpr QRgb kQrModuleColor = 0xFF06111F;

// The module grid of text (row by row, true = dark); none for a text that
// is empty after trimming or too long for any version.
struct QrMatrix {
    int size = 0; // modules per side
    std::vector<bool> dark;
    char ecc = 'M'; // the error correction level used: 'L', 'M', 'Q' or 'H'
    int version = 0;
    bool at(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)]; }
};
std::optional<QrMatrix> encodeQr(const QString& text);

// The code of text as a square image of edge px: module i spans the pixels
// from floor(i * edge / n) to floor((i + 1) * edge / n), so modules touch
// and the edge is exact. A null image when there is no code.
QImage renderQrImage(const QString& text, int edge);

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Edge length in px; the item's implicit size (0 × 0 without a code).
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    int size() const { return m_size; }
    void setSize(int size);
    bool hasCode() const { return m_matrix.has_value(); }

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void sizeChanged();

private:
    void updateImplicitSize();

    QString m_text;
    int m_size = 150;
    std::optional<QrMatrix> m_matrix;
};

} // namespace vexo
