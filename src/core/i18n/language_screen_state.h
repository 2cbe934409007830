#pragma once
// State of the language screen: the search, the shown languages, which tile
// holds the grid's focus and the choice of a language. The QML view lays
// these out and moves focus where the state says.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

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

public:
    // What a key pressed on the search field (not while editing) does.
    enum SearchKeyAction { Ignore, FocusGrid, FocusClear, Swallow };
    Q_ENUM(SearchKeyAction)

    explicit LanguageScreenState(QObject* parent = nullptr);
    // For tests: a language object other than the process-wide one.
    LanguageScreenState(AppLanguage* language, QObject* parent);

    QString searchText() const { return m_searchText; }
    // Every edit of the search field: applies the text, forgets the
    // remembered tile.
    void setSearchText(const QString& text);
    QString query() const;
    QVariantList shown() const { return m_shown; }
    int count() const { return int(m_shownIndices.size()); }
    bool showClear() const { return !m_searchText.isEmpty(); }
    int focusIndex() const;
    QString currentCode() const { return m_currentCode; }
    bool showNote() const;
    bool busy() const { return m_busy; }

    // The grid's first scroll offset for a screen of this width.
    Q_INVOKABLE double initialScrollOffset(double screenWidth) const;
    Q_INVOKABLE int columnsFor(double screenWidth) const;
    // Stores and switches to the language of the shown tile; the screen stays.
    Q_INVOKABLE void choose(int shownIndex);
    Q_INVOKABLE void clear();
    // key: a Qt::Key; rightToLeft: the layout direction; clearShown: the
    // clear button is on screen; hasTiles: a tile holds the grid node.
    Q_INVOKABLE int searchKeyAction(int key, bool rightToLeft, bool hasTiles) const;
    // The on-screen keyboard's state changed. Answers whether focus should
    // go back to the search field (the keyboard was closed while editing).
    Q_INVOKABLE bool keyboardChanged(bool editing, bool keyboardCovers);
    Q_INVOKABLE QString flagUrl(const QString& countryCode) const;

signals:
    void shownChanged();
    void focusIndexChanged();
    void currentCodeChanged();
    void busyChanged();
    // A language was chosen and published: focus goes to the chosen tile.
    void chosen(int shownIndex);
    void chooseFailed(const QString& error);

private:
    void applyFilter();
    AppLanguage* language() const;

    AppLanguage* m_language = nullptr;
    QString m_searchText;
    QString m_currentCode;
    QList<int> m_shownIndices;
    QVariantList m_shown;
    std::optional<int> m_rememberedIndex;
    bool m_keyboardShown = false;
    bool m_busy = false;
    int m_chooseGeneration = 0;
};

}  // namespace vexo
