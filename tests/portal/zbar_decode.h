#pragma once
// Decodes the QR codes in an image with zbar (a white border is added, since
// the painted codes have no quiet zone of their own).
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <zbar.h>

namespace vexo::test {

inline QStringList decodeQrCodes(const QImage& source, int border = 16)
{
    QImage framed(source.width() + 2 * border, source.height() + 2 * border, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        QPainter p(&framed);
        p.drawImage(border, border, source);
    }
    const QImage gray = framed.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    bytes.reserve(gray.width() * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image image(
        unsigned(gray.width()), unsigned(gray.height()), "Y800", bytes.constData(), unsigned(bytes.size()));
    scanner.scan(image);
    QStringList texts;
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
        texts.append(QString::fromStdString(symbol->get_data()));
    image.set_data(nullptr, 0);
    return texts;
}

} // namespace vexo::test
