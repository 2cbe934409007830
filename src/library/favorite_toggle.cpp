/*
 * Decides what a press of the favourite button leads to and carries the answer back to the caller.
 * toggleFavorite looks the item up in its section: a favourite becomes a pending question in
 * m_removal, which answerRemoval settles, while anything else gets a dialog object announced by
 * addDialogRequested. One question can be pending at a time. The caller's callback runs when its
 * question or dialog ends, whatever the outcome, and short messages share one timer that clears
 * them.
 */
#include "library/favorite_toggle.h"

#include "core/base/log.h"

#include <QQmlEngine>

namespace vexo {

FavoriteToggle::FavoriteToggle(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_messageTimer.setSingleShot(true);
    connect(&m_messageTimer, &QTimer::timeout, this, [this] {
        m_message.clear();
        emit messageChanged();
    });
}

FavoriteToggle* FavoriteToggle::instance()
{
    // Created on first use and not deleted, so it outlives every QML engine that refers to it.
    static FavoriteToggle* toggle = new FavoriteToggle(FavoriteToggleOptions {});
    return toggle;
}

FavoriteToggle* FavoriteToggle::create(QQmlEngine*, QJSEngine*)
{
    FavoriteToggle* t = instance();
    // Keeps the engine from deleting the shared object when the engine itself is destroyed.
    QQmlEngine::setObjectOwnership(t, QQmlEngine::CppOwnership);
    return t;
}

StorageService& FavoriteToggle::storage() const
{
    return m_options.storage ? *m_options.storage : StorageService::instance();
}

void FavoriteToggle::showMessage(const QString& text)
{
    m_message = text;
    emit messageChanged();
    // Starting a running timer restarts it, so a new message gets its full time. With 2000 ms, a
    // message set 1500 ms after another stays until 3500 ms.
    m_messageTimer.start(m_options.messageDuration);
}

void FavoriteToggle::toggleFavorite(const ContentItem& item, std::function<void()> done)
{
    const QString section = favoriteKindOf(item.type);
    bool favourite = false;
    try {
        favourite = storage().isFavorite(item.id, section);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[FAVORITES] toggle failed: ") + QString::fromUtf8(e.what()));
        // When the store cannot be read neither question nor dialog appears, but the callback
        // still runs so the caller is not left waiting.
        if (done)
            done();
        return;
    }
    if (!favourite) {
        // The dialog reports whether the item was filed; this caller takes no argument and reads
        // the store again, so the result is dropped.
        showAddToFavoritesDialog(item, [done](bool) {
            if (done)
                done();
        });
        return;
    }
    if (m_removal && m_removal->done)
        m_removal->done(); // a question left open is answered "Cancel"
    m_removal = Removal { item, item.name, section, std::move(done) };
    emit removalChanged();
}

void FavoriteToggle::answerRemoval(bool remove)
{
    if (!m_removal)
        return;
    Removal r = std::move(*m_removal);
    // The question is taken out and cleared before the store or the callback is touched. A
    // callback may then start a new toggle without it being wiped here, and a second answer finds
    // nothing to do. The explicit reset is needed because a moved-from optional still counts as
    // filled.
    m_removal.reset();
    emit removalChanged();
    if (remove) {
        try {
            storage().removeFavorite(r.item.id, r.section);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("[FAVORITES] removal failed: ") + QString::fromUtf8(e.what()));
            showMessage(QStringLiteral("The favourites could not be saved."));
        }
    }
    // Runs after "Cancel" and after a failed removal as well.
    if (r.done)
        r.done();
}

void FavoriteToggle::showAddToFavoritesDialog(const ContentItem& item, std::function<void(bool)> done)
{
    AddToFavoritesDialogState::Options o;
    o.storage = m_options.storage;
    o.clockMs = m_options.clockMs;
    // The toggle is the parent, so a dialog that never finishes is deleted with it.
    auto* dialog = new AddToFavoritesDialogState(item, o, this);
    connect(dialog, &AddToFavoritesDialogState::message, this, &FavoriteToggle::showMessage);
    connect(dialog, &AddToFavoritesDialogState::finished, this, [dialog, done = std::move(done)](bool filed) {
        // Deletion is deferred because this runs inside a signal of the dialog itself; deleting it
        // directly would destroy the object while it is still emitting.
        dialog->deleteLater();
        if (done)
            done(filed);
    });
    // Emitted after both connections are made, so even a dialog finished at once by its receiver
    // is handled.
    emit addDialogRequested(dialog);
}

} // namespace vexo
