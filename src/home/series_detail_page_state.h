#pragma once
// The series page's state: it asks the panel for the series' episodes (or
// takes the series' category as one season without panel data), keeps the
// seasons in the panel's order with the selected one, says which tile is the
// current episode and where the grid starts, opens the player on a season's
// episodes, and shows the page's one-button messages. The page's QML
// (SeriesDetailPage.qml) lays it out and binds to it.
//
//   auto* state = new SeriesDetailPageState(item, siblings, deps, parent);
//   // loading at once; loaded, or the error with a retry, later.
#include "catalogue/xtream/xtream_timings.h"
#include "core/focus/focus_node.h"
#include "core/models/content_item.h"
#include "core/models/playlist_entry.h"
#include "home/series_episodes.h"
#include "home/series_timings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo {

class PlayerOpener;
class RootState;
namespace net {
class CancelToken;
}

struct SeriesDetailDeps {
    // Opens the episodes (default: PlayerOpener::instance()); not owned.
    PlayerOpener* player = nullptr;
    // Takes the page's close request (default: RootState::instance()).
    RootState* root = nullptr;
    // The active playlist (default: the store's, once it is initialised).
    std::function<std::optional<PlaylistEntry>()> activePlaylist;
    XtreamTimings xtreamTimings;
    SeriesTimings timings;
};

class SeriesDetailPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made with its series by SeriesDetailPage")
    Q_PROPERTY(QString seriesName READ seriesName CONSTANT)
    Q_PROPERTY(QString categoryName READ categoryName CONSTANT)
    // The poster's http(s) link; empty for the placeholder.
    Q_PROPERTY(QString posterUrl READ posterUrl CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The error shown in place of the episodes; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // Neither loading nor failed: the episodes view shows.
    Q_PROPERTY(bool showEpisodes READ showEpisodes NOTIFY changed)
    // "{s} seasons, {e} episodes" once loaded with seasons; empty otherwise.
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    // [{label, count, selected}] in the panel's order; empty while loading.
    Q_PROPERTY(QVariantList seasons READ seasonRows NOTIFY changed)
    Q_PROPERTY(QString selectedSeason READ selectedSeason NOTIFY changed)
    // The selected season's label, or "Episodes" without one.
    Q_PROPERTY(QString headerText READ headerText NOTIFY changed)
    // The selected season's episodes: [{name, category, badge, hasLink}].
    Q_PROPERTY(QVariantList episodes READ episodeRows NOTIFY changed)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY changed)
    // The tile that carries episodeNode (the current episode of the season).
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY changed)
    Q_PROPERTY(bool gridPlaced READ gridPlaced NOTIFY gridPlacedChanged)
    // The one-button message over the page; empty when none shows.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(QString okLabel READ okLabel NOTIFY changed)
    Q_PROPERTY(vexo::FocusNode* episodeNode READ episodeNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* retryNode READ retryNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* contentNode READ contentNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* messageNode READ messageNode CONSTANT)
public:
    // Starts loading at once.
    SeriesDetailPageState(
        ContentItem item, ItemList siblings, SeriesDetailDeps deps = {}, QObject* parent = nullptr);
    // Ends a running request.
    ~SeriesDetailPageState() override;

    const ContentItem& item() const { return m_item; }
    const ItemList& siblings() const { return m_siblings; }
    const SeasonList& seasonList() const { return m_seasons; }
    // The selected season's episodes (an empty list without one).
    ItemList selectedEpisodes() const;

    QString seriesName() const { return m_item.name; }
    QString categoryName() const { return m_item.category; }
    QString posterUrl() const;
    bool loading() const { return m_loading; }
    QString errorText() const;
    bool showEpisodes() const { return !m_loading && m_error == Error::none; }
    QString summaryText() const;
    QVariantList seasonRows() const;
    QString selectedSeason() const { return m_selectedSeason.value_or(QString()); }
    QString headerText() const;
    QVariantList episodeRows() const;
    int episodeCount() const;
    int focusIndex() const;
    bool gridPlaced() const { return m_gridOffset.has_value(); }
    QString message() const { return m_message; }
    QString loadingText() const;
    QString retryLabel() const;
    QString okLabel() const;
    FocusNode* episodeNode() const { return m_episodeNode; }
    FocusNode* retryNode() const { return m_retryNode; }
    FocusNode* contentNode() const { return m_contentNode; }
    FocusNode* messageNode() const { return m_messageNode; }

    // Asks the panel again (only while an error shows): the error goes and
    // the spinner shows before the request is sent.
    Q_INVOKABLE void retry();
    // Shows that season's episodes; nothing is reloaded.
    Q_INVOKABLE void selectSeason(int index);
    // Opens the player on the selected season at that tile.
    Q_INVOKABLE void playEpisode(int index);
    // The grid's first scroll offset, computed at its first layout with
    // that width and kept for the page's life; later calls answer the kept
    // value.
    Q_INVOKABLE double placeGrid(double gridWidth);
    Q_INVOKABLE void dismissMessage();
    // Leaves the page (the back button and the back keys).
    Q_INVOKABLE void back();
    // The page showing this state went (its QML calls this as it is
    // destroyed): the request ends and pageGone follows, once.
    Q_INVOKABLE void pageClosed();
    bool isPageClosed() const { return m_closed; }

signals:
    void changed();
    void gridPlacedChanged();
    void pageGone();

private:
    enum class Error { none, noEpisodes, timedOut };

    QCoro::Task<> loadEpisodes();
    void finishLoad();
    void showSeriesMessage(const QString& text);
    void cancelRequest(const QString& reason);
    std::optional<PlaylistEntry> activePlaylist() const;

    ContentItem m_item;
    ItemList m_siblings;
    SeriesDetailDeps m_deps;
    bool m_loading = true;
    Error m_error = Error::none;
    SeasonList m_seasons;
    std::optional<QString> m_selectedSeason;
    std::optional<double> m_gridOffset;
    QString m_message;
    quint64 m_generation = 0;
    std::shared_ptr<net::CancelToken> m_token;
    bool m_closed = false;
    FocusNode* m_episodeNode;
    FocusNode* m_retryNode;
    FocusNode* m_contentNode;
    FocusNode* m_messageNode;
};

} // namespace vexo
