#pragma once
// The part the player's sheets share: the page they show over, the sheet's
// own focus scope node with its key handler, and closing. A sheet is shown
// through PlayerScreenState::showSheet and lives until it is dismissed or
// the page ends.
#include "core/focus/focus_node.h"
#include "player/player_screen_state.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

namespace vexo::subs {

class PlayerSheetState : public QObject {
    Q_OBJECT
    Q_PROPERTY(vexo::FocusNode* sheetNode READ sheetNode CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY closed)
public:
    explicit PlayerSheetState(PlayerScreenState* page);
    ~PlayerSheetState() override;

    PlayerScreenState* page() const { return m_page; }
    FocusNode* sheetNode() const { return m_sheetNode; }
    bool isOpen() const { return m_open; }

    // Shows the sheet over the page; the page's sync prompt is answered later.
    void show(const QUrl& view);
    // Closes the sheet (the back keys, a tap outside); emits closed once.
    Q_INVOKABLE void dismiss();
    // A rebuild: the view reads every value again.
    Q_INVOKABLE void refresh() { emit changed(); }
    // A focus node of the page by its label ("sub-size-minus"); null when gone.
    Q_INVOKABLE vexo::FocusNode* pageNode(const QString& label) const;

signals:
    void changed();
    void closed();

protected:
    // Keys of the whole sheet before the ordinary traversal; the base closes
    // on the back keys, moves by the traversal policy on arrows and keeps
    // every other key from the player under the sheet.
    virtual KeyResult handleSheetKey(QKeyEvent& e);
    KeyResult traverse(QKeyEvent& e);

private:
    KeyResult onKey(QKeyEvent& e);
    QPointer<PlayerScreenState> m_page;
    FocusNode* m_sheetNode;
    bool m_open = false;
};

} // namespace vexo::subs
