#pragma once
// State of the language screen: the search, the shown languages, which tile
// holds the grid's focus, the choice of a language, and the screen's focus
// nodes with the search row's key rules. The QML view lays these out and
// binds the nodes.
#include "core/focus/focus_node.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace vexo {

class AppLanguage;

class LanguageScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY shownChanged)
    Q_PROPERTY(QString query READ query NOTIFY shownChanged)
    Q_PROPERTY(QVariantList shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int count READ count NOTIFY shownChanged)
    Q_PROPERTY(bool showClear READ showClear NOTIFY shownChanged)
    Q_PROPERTY(int focusIndex READ focusIndex NOTIFY focusIndexChanged)
    Q_PROPERTY(QString currentCode READ currentCode NOTIFY currentCodeChanged)
    Q_PROPERTY(bool showNote READ showNote NOTIFY currentCodeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The tile that should hold focus (or the no-results tile).
    Q_PROPERTY(vexo::FocusNode* gridNode READ gridNode CONSTANT)
    // The search field as a whole.
    Q_PROPERTY(vexo::FocusNode* searchNode READ searchNode CONSTANT)
    Q_PROPERTY(vexo::FocusNode* clearNode READ clearNode CONSTANT)
    // The key listener around the search field (not focusable, skipped).
    Q_PROPERTY(vexo::FocusNode* searchKeysNode READ searchKeysNode CONSTANT)
    // The screen's layout direction, for the search row's arrow keys.
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY rightToLeftChanged)

public:
    explicit LanguageScreenState(QObject* parent = nullptr);
    // For tests: a language object other than the process-wide one.
    LanguageScreenState(AppLanguage* language, QObject* parent);
    ~LanguageScreenState() override;

    QString searchText() const { return m_searchText; }
    // Every edit of the search field: applies the text, forgets the
    // remembered tile; when the field does not have focus, focus goes to the
    // grid after the frame.
    void setSearchText(const QString& text);
    QString query() const;
    QVariantList shown() const { return m_shown; }
    int count() const { return int(m_shownIndices.size()); }
    bool showClear() const { return !m_searchText.isEmpty(); }
    int focusIndex() const;
    QString currentCode() const { return m_currentCode; }
    bool showNote() const;
    bool busy() const { return m_busy; }
    FocusNode* gridNode() const { return m_gridNode; }
    FocusNode* searchNode() const { return m_searchNode; }
    FocusNode* clearNode() const { return m_clearNode; }
    FocusNode* searchKeysNode() const { return m_searchKeysNode; }
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool v);

    // The grid's first scroll offset for a screen of this width.
    Q_INVOKABLE double initialScrollOffset(double screenWidth) const;
    Q_INVOKABLE int columnsFor(double screenWidth) const;
    // Stores and switches to the language of the shown tile; the screen stays.
    Q_INVOKABLE void choose(int shownIndex);
    // The search text is emptied by the view: focus to the search field,
    // then the empty search applies.
    Q_INVOKABLE void clear();
    // The keyboard's search key: after the frame, focus to the grid.
    Q_INVOKABLE void searchSubmitted();
    // The on-screen keyboard covers part of the window or not. Closed by the
    // user while editing: editing ends (focus back to the search field).
    void keyboardChanged(bool keyboardCovers);
    Q_INVOKABLE QString flagUrl(const QString& countryCode) const;

signals:
    void shownChanged();
    void focusIndexChanged();
    void currentCodeChanged();
    void busyChanged();
    void rightToLeftChanged();
    // A language was chosen and published: focus goes to the chosen tile.
    void chosen(int shownIndex);
    void chooseFailed(const QString& error);

private:
    void applyFilter();
    KeyResult onSearchKey(QKeyEvent& e);
    void onMetrics();
    // After the next frame, while the screen lives: focusAndReveal gridNode
    // when `when` still holds.
    void focusGridAfterFrame(std::function<bool()> when);
    AppLanguage* language() const;

    AppLanguage* m_language = nullptr;
    QString m_searchText;
    QString m_currentCode;
    QList<int> m_shownIndices;
    QVariantList m_shown;
    std::optional<int> m_rememberedIndex;
    FocusNode* m_gridNode;
    FocusNode* m_searchNode;
    FocusNode* m_clearNode;
    FocusNode* m_searchKeysNode;
    bool m_rightToLeft = false;
    bool m_keyboardShown = false;
    bool m_busy = false;
    int m_chooseGeneration = 0;
};

} // namespace vexo
