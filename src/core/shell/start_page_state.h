#pragma once
// The start page's state: it asks the root's content controller for the
// stored playlist once the page is first shown, says what the catalogue is
// doing (loading, the loaded playlist with its counts, or the error with a
// retry), and opens the player and the language screen. The page's QML only
// lays these values out.
#include "core/focus/focus_node.h"
#include "core/models/content_item.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QQuickItem;

namespace vexo {

// What the start page reads of the content controller's current state.
struct CatalogueSnapshot {
    enum class Kind { Initial, Loading, Loaded, Error };
    Kind kind = Kind::Initial;
    QString playlistName;
    ItemList allItems;
    ItemList visibleItems;
    int categoryCount = 0;
    // The error's message: a translation key of the "err." family (maybe
    // with ":" and its argument) or a plain text.
    QString errorMessage;
};

// How the start page reaches the root's content controller, which it only
// knows as a QObject: the catalogue sits above the shell, so the application
// fills this in.
struct CatalogueLink {
    std::function<CatalogueSnapshot(QObject* controller)> read;
    // Sends LoadStoredPlaylist (not saved-only).
    std::function<void(QObject* controller)> loadStored;
    // Calls changed after every state the controller publishes, while
    // context lives.
    std::function<void(QObject* controller, QObject* context, std::function<void()> changed)> watch;
};

// The screen text of a content error: a text beginning "err." is translated,
// the part before ":" being the key and the part after it filling {code};
// any other text is shown as it is.
QString contentErrorText(const QString& message);

// Closes the player page on a back key (Escape, go back, browser back)
// pressed anywhere in its window, until the page goes.
class PlayerBackKeys : public QObject {
    Q_OBJECT
public:
    // Watches page's window; lives as long as the page.
    static PlayerBackKeys* attach(QQuickItem* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PlayerBackKeys(QQuickItem* page);
    bool m_closing = false;
};

class StartPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString notice READ notice CONSTANT)
    // "initial", "loading", "loaded" or "error".
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    // The common loading text, the playlist's name, the error's text, or the
    // note that nothing is loaded.
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    // While loaded: [{label, count}] for live items, films, series and
    // categories.
    Q_PROPERTY(QVariantList counts READ counts NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed)
    // Why the last play did not open the player; empty otherwise.
    Q_PROPERTY(QString playerError READ playerError NOTIFY changed)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY changed)
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY changed)
    Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY changed)
    Q_PROPERTY(vexo::FocusNode* playNode READ playNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* languageNode READ languageNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* retryNode READ retryNode CONSTANT)
public:
    explicit StartPageState(QObject* parent = nullptr);
    ~StartPageState() override;

    static void setCatalogueLink(CatalogueLink link);

    QString title() const;
    QString notice() const;
    QString kind() const;
    QString statusText() const;
    QVariantList counts() const;
    bool canRetry() const { return m_snapshot.kind == CatalogueSnapshot::Kind::Error; }
    bool canPlay() const;
    QString playerError() const { return m_playerError; }
    QString playLabel() const;
    QString languageLabel() const;
    QString retryLabel() const;
    FocusNode* playNode() const { return m_playNode; }
    FocusNode* languageNode() const { return m_languageNode; }
    FocusNode* retryNode() const { return m_retryNode; }
    const CatalogueSnapshot& snapshot() const { return m_snapshot; }

    // The page became the current one. The first time it sends the stored
    // load. On the next event-loop turn it focuses the button that had focus
    // last (the first button at first).
    Q_INVOKABLE void shown();
    // Sends the stored load again (only while an error shows).
    Q_INVOKABLE void retry();
    // Opens the player on the shown items at index 0; nothing while there
    // are none.
    Q_INVOKABLE void play();
    // Asks the page to show the language screen.
    Q_INVOKABLE void openLanguage();

signals:
    void changed();
    void languageScreenRequested();

private:
    void connectController();
    void refresh();
    void sendLoad();
    void remember(FocusNode* node);
    void restoreFocus();

    QPointer<QObject> m_controller;
    bool m_connected = false;
    bool m_started = false;
    CatalogueSnapshot m_snapshot;
    QString m_playerError;
    FocusNode* m_playNode;
    FocusNode* m_languageNode;
    FocusNode* m_retryNode;
    QPointer<FocusNode> m_lastFocused;
};

} // namespace vexo
