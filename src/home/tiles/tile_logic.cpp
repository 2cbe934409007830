/*
 * Pure rules that turn a tile's name, category, link or scroll position into a display value, with
 * no state kept between calls except inside SeededRandom. The free functions hold the logic, and
 * TileLogic forwards to them so that QML and C++ get the same answers. Only itemAt goes further
 * and reads a live model through its roles. Bad input leads to a fallback value instead of an
 * error.
 */
#include "home/tiles/tile_logic.h"

#include <QAbstractItemModel>
#include <QMetaEnum>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace vexo {

quint32 stableNameHash(QStringView text)
{
    quint32 h = 2166136261u;
    // Both bytes of a code unit are mixed in, even when the high one is 0, so "A" takes two
    // rounds: 0x41, then 0x00. Skipping the zero byte would change the hash, and with it the
    // palette index, of plain Latin names.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        h = (h ^ quint32(u & 0xFF)) * 16777619u;
        h = (h ^ quint32(u >> 8)) * 16777619u;
    }
    return h;
}

double SeededRandom::next()
{
    quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Dropping 11 of 64 bits leaves 53, which a double holds exactly. The factor is 2^-53, so the
    // largest result is (2^53 - 1) / 2^53, just below 1.
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

QString placeholderLetter(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    // Without a boundary the finder returns -1 and the whole name is used. Upper-casing comes
    // after the cut and may lengthen the text, as "ß" becomes "SS".
    return name.left(end > 0 ? end : name.size()).toUpper();
}

QString watchNowSubtitle(const QString& category)
{
    if (category.isEmpty())
        return QStringLiteral("Live");
    const QStringList parts = category.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    return parts.mid(0, 3).join(QLatin1Char(' '));
}

bool isLoadableArtworkUrl(const QString& url)
{
    // Network paths and scheme-relative links are refused on the raw text, before QUrl parses
    // them.
    if (url.isEmpty() || url.startsWith(QLatin1String("\\\\")) || url.startsWith(QLatin1String("//")))
        return false;
    const QUrl u(url);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
}

QString categoryBackgroundTypeName(CategoryBackgroundType type)
{
    const QMetaEnum e = QMetaEnum::fromType<CategoryBackgroundType>();
    // The key lookup works because the enum is registered with Q_ENUM. A value outside the enum
    // has no key and gives just "CategoryBackgroundType.".
    return QStringLiteral("CategoryBackgroundType.") + QLatin1String(e.valueToKey(int(type)));
}

} // namespace vexo

namespace vexo {

double railScrollTarget(double offset, double delta, double maxOffset)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With offset 300, delta 500 and maxOffset 650 the result is 650; with maxOffset
    // -40 it is 0.
    return std::clamp(offset + delta, 0.0, std::max(0.0, maxOffset));
}

double TileLogic::railTarget(double offset, double delta, double maxOffset) const
{
    return railScrollTarget(offset, delta, maxOffset);
}

// Copies the column 0 data of one row into a map keyed by role name. An object that is not an item
// model, or a row out of range, gives an empty map.
QVariantMap TileLogic::itemAt(QObject* model, int i) const
{
    const auto* m = qobject_cast<const QAbstractItemModel*>(model);
    if (!m || i < 0 || i >= m->rowCount())
        return {};
    QVariantMap out;
    const QModelIndex index = m->index(i, 0);
    const QHash<int, QByteArray> roles = m->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        out.insert(QString::fromLatin1(it.value()), m->data(index, it.key()));
    return out;
}

} // namespace vexo
