/*
 * Encodes text into a module grid and paints that grid at an exact edge length. encodeQr builds
 * the grid, and paintMatrix draws it for both renderQrImage and QrCodeItem, so the two share one
 * layout rule. The item encodes only when its text changes and keeps the grid, so resizing and
 * repainting reuse it.
 */
#include "portal/qr_code.h"

#include <QPainter>
#include <qrcodegen.hpp>
#include <stdexcept>

namespace vexo {

// Trimming serves only the emptiness test; the text is encoded with its outer spaces. The mask
// argument -1 lets the library choose the mask.
std::optional<QrMatrix> encodeQr(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    try {
        const QByteArray utf8 = text.toUtf8();
        const std::vector<qrcodegen::QrSegment> segments
            = qrcodegen::QrSegment::makeSegments(utf8.constData());
        // boostEcl false: encodeText would raise the level when it fits.
        const qrcodegen::QrCode code
            = qrcodegen::QrCode::encodeSegments(segments, qrcodegen::QrCode::Ecc::MEDIUM,
                qrcodegen::QrCode::MIN_VERSION, qrcodegen::QrCode::MAX_VERSION, -1, false);
        QrMatrix m;
        // The side is 4 * version + 17 modules: 21 for version 1, 177 for version 40.
        m.size = code.getSize();
        m.version = code.getVersion();
        switch (code.getErrorCorrectionLevel()) {
        case qrcodegen::QrCode::Ecc::LOW:
            m.ecc = 'L';
            break;
        case qrcodegen::QrCode::Ecc::MEDIUM:
            m.ecc = 'M';
            break;
        case qrcodegen::QrCode::Ecc::QUARTILE:
            m.ecc = 'Q';
            break;
        case qrcodegen::QrCode::Ecc::HIGH:
            m.ecc = 'H';
            break;
        }
        // Row by row, the order QrMatrix::at reads: with size 21, module (3, 2) is at 2 * 21 + 3 =
        // 45.
        m.dark.resize(size_t(m.size) * size_t(m.size));
        for (int y = 0; y < m.size; ++y)
            for (int x = 0; x < m.size; ++x)
                m.dark[size_t(y) * size_t(m.size) + size_t(x)] = code.getModule(x, y);
        return m;
    } catch (const std::exception&) {
        // Too long for version 40 (qrcodegen::data_too_long) or a NUL in the text.
        return std::nullopt;
    }
}

namespace {

void paintMatrix(QPainter& p, const QrMatrix& m, int edge)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 0, edge, edge), Qt::white);
    const QColor dark = QColor::fromRgba(kQrModuleColor);
    // Both edges of a module come from this one rounding, so neighbours share a border. With edge
    // 150 and 29 modules the borders run 0, 5, 10, 15, 20, 25, 31 and end at 150, so modules are 5
    // or 6 px wide. The product is 64-bit to keep it from overflowing int.
    const auto at = [&](int i) { return int((qint64(i) * edge) / m.size); };
    for (int y = 0; y < m.size; ++y) {
        const int top = at(y);
        const int bottom = at(y + 1);
        for (int x = 0; x < m.size; ++x) {
            if (m.at(x, y))
                p.fillRect(QRect(at(x), top, at(x + 1) - at(x), bottom - top), dark);
        }
    }
}

} // namespace

QImage renderQrImage(const QString& text, int edge)
{
    const std::optional<QrMatrix> m = encodeQr(text);
    if (!m || edge <= 0)
        return {};
    // The new image's pixels are uninitialised; paintMatrix's white fill covers them all.
    QImage image(edge, edge, QImage::Format_RGB32);
    QPainter p(&image);
    paintMatrix(p, *m, edge);
    return image;
}

QrCodeItem::QrCodeItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    updateImplicitSize();
}

void QrCodeItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Set before textChanged, which also notifies hasCode, so bindings read the new grid's answer.
    m_matrix = encodeQr(text);
    updateImplicitSize();
    emit textChanged();
    update();
}

void QrCodeItem::setSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateImplicitSize();
    emit sizeChanged();
    update();
}

void QrCodeItem::updateImplicitSize()
{
    // Without a code the implicit size is zero whatever m_size says, so setText must update it as
    // well as setSize.
    const qreal edge = m_matrix ? qreal(m_size) : 0.0;
    setImplicitSize(edge, edge);
}

// Uses the item's actual size, not m_size: an item of 200 by 150 gets a 150 px code at its top
// left.
void QrCodeItem::paint(QPainter* painter)
{
    if (!m_matrix)
        return;
    // Painted at the item's device pixels, then the painter's scale maps
    // them; the grid is laid on whole pixels of the item's edge.
    const int edge = int(qMin(width(), height()));
    if (edge <= 0)
        return;
    paintMatrix(*painter, *m_matrix, edge);
}

} // namespace vexo
