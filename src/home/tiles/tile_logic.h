#pragma once
// The small rules of the content tiles and painters: the stable name hash
// that picks placeholder colours, the seeded generator of the decorative
// painters, the placeholder letter, the watch-now subtitle, and the check of
// artwork links.
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <vector>

namespace vexo {

// FNV-1a 32 over the UTF-16 code units of the text (low byte first). The
// same for equal texts in every run and on every machine; the empty text
// hashes to the offset basis like any other text.
quint32 stableNameHash(QStringView text);

// The colour pair of ArtworkPlaceholder (4 pairs) and of
// PlaceholderArtPainter (5 pairs) for a name: hash mod 4 and hash mod 5.
inline int artworkPaletteIndex(QStringView name)
{
    return int(stableNameHash(name) % 4u);
}
inline int placeholderArtPaletteIndex(QStringView name)
{
    return int(stableNameHash(name) % 5u);
}

// A deterministic generator (splitmix64) for the painters: created with a
// seed on every paint, so the pictures never change between paints.
class SeededRandom {
public:
    explicit SeededRandom(quint64 seed)
        : m_state(seed)
    {
    }
    // The next real number in [0, 1), 53 random bits.
    double next();

private:
    quint64 m_state;
};

// The first user-perceived character of the name (a whole grapheme cluster,
// such as a flag of two regional indicators), upper-cased; "?" when the
// name is empty.
QString placeholderLetter(const QString& name);

// The category cut to its first three parts split at single spaces (empty
// parts are kept, so "A  B C" gives "A  B"); "Live" when it is empty.
QString watchNowSubtitle(const QString& category);

// How many tiles the watch-now strip shows of a list of n.
inline constexpr int kWatchNowMaxTiles = 4;
inline int watchNowShownCount(int n)
{
    return n < 0 ? 0 : (n < kWatchNowMaxTiles ? n : kWatchNowMaxTiles);
}

// Artwork links come from the playlist: only http and https links with a
// host are loaded; any other text (file:, qrc:, data:, a UNC path, a bare
// path) gets the tile's fallback and is never opened.
bool isLoadableArtworkUrl(const QString& url);

// Where a rail scrolls to: offset + delta clamped to [0, maxOffset] (0 when
// the content is not wider than the row).
double railScrollTarget(double offset, double delta, double maxOffset);

// The section scenes of SectionBackdropPainter, in declaration order.
class CategoryBackground {
    Q_GADGET
public:
    enum class Type { live, movies, series, sports, kids };
    Q_ENUM(Type)
};
using CategoryBackgroundType = CategoryBackground::Type;
// "CategoryBackgroundType.live" and so on.
QString categoryBackgroundTypeName(CategoryBackgroundType type);

// The helpers for QML.
class TileLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString letter(const QString& name) const { return placeholderLetter(name); }
    Q_INVOKABLE int artworkPalette(const QString& name) const { return artworkPaletteIndex(name); }
    Q_INVOKABLE QString subtitle(const QString& category) const { return watchNowSubtitle(category); }
    Q_INVOKABLE bool loadableUrl(const QString& url) const { return isLoadableArtworkUrl(url); }
    Q_INVOKABLE int shownCount(int n) const { return watchNowShownCount(n); }
    // Row i of a ContentItemsModel as an object with its role names.
    Q_INVOKABLE QVariantMap itemAt(QObject* model, int i) const;
    // The arrow buttons' target: offset + delta clamped to [0, maxOffset].
    Q_INVOKABLE double railTarget(double offset, double delta, double maxOffset) const;
};

} // namespace vexo
