/*
 * Drives the language screen: search edits are filtered into a list of indices and a parallel list
 * of rows for QML, and focus is moved between the search field, its clear button and the grid.
 * Choosing a tile starts a coroutine that switches the language and reports back through a
 * callback, which updates the current code and the remembered tile. Moves to the grid after a
 * search or a choice wait for a frame, so that the view can first bind the grid node to the right
 * tile. Keyboard size changes arrive from the text input service and decide when text editing
 * ends.
 */
#include "core/i18n/language_screen_state.h"

#include "core/base/log.h"
#include "core/focus/focus_manager.h"
#include "core/focus/text_input_service.h"
#include "core/focus/traversal_policy.h"
#include "core/i18n/app_language.h"
#include "core/i18n/language_names.h"
#include "core/i18n/language_options.h"

#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <exception>

namespace vexo {
namespace {

// The callback captures the state as a raw pointer, so self is checked after the await and the
// callback is skipped if the screen has gone. The language object has to outlive the await.
QCoro::Task<void> chooseTask(QPointer<LanguageScreenState> self, AppLanguage* language, QString code,
    int shownIndex, std::function<void(bool, QString)> done)
{
    try {
        co_await language->setLanguage(code);
    } catch (const std::exception& e) {
        if (self)
            done(false, QString::fromUtf8(e.what()));
        co_return;
    }
    // Outside the try block, so an exception thrown by the callback is not reported as a failed
    // language change.
    if (self)
        done(true, {});
}

} // namespace

LanguageScreenState::LanguageScreenState(QObject* parent)
    : LanguageScreenState(nullptr, parent)
{
}

LanguageScreenState::LanguageScreenState(AppLanguage* language, QObject* parent)
    : QObject(parent)
    , m_language(language)
    , m_gridNode(new FocusNode(QStringLiteral("languageGrid"), this))
    , m_searchNode(new FocusNode(QStringLiteral("languageSearch"), this))
    , m_clearNode(new FocusNode(QStringLiteral("languageClear"), this))
    , m_searchKeysNode(new FocusNode(QStringLiteral("languageSearchKeys"), this))
{
    m_searchKeysNode->setCanRequestFocus(false);
    m_searchKeysNode->setSkipTraversal(true);
    m_searchKeysNode->setKeyHandler([this](FocusNode&, QKeyEvent& e) { return onSearchKey(e); });
    connect(TextInputService::instance(), &TextInputService::metricsChanged, this,
        &LanguageScreenState::onMetrics);
    // this-> is needed because the parameter of the same name hides the method, and the parameter
    // may be null.
    m_currentCode = this->language()->code();
    applyFilter();
}

LanguageScreenState::~LanguageScreenState()
{
    // The nodes go with the state; the view's items may outlive it briefly.
    disconnect(TextInputService::instance(), nullptr, this, nullptr);
}

void LanguageScreenState::setRightToLeft(bool v)
{
    if (m_rightToLeft == v)
        return;
    m_rightToLeft = v;
    emit rightToLeftChanged();
}

void LanguageScreenState::focusGridAfterFrame(std::function<bool()> when)
{
    QQuickItem* anchor = m_searchNode->item() ? m_searchNode->item() : m_gridNode->item();
    // The condition is tested after the frame, not at the call, because focus may have moved in
    // between. An empty function means no condition.
    runAfterFrame(anchor, this, [this, when = std::move(when)] {
        if (when && !when())
            return;
        if (m_gridNode->isAttached())
            focusAndReveal(m_gridNode);
    });
}

KeyResult LanguageScreenState::onSearchKey(QKeyEvent& e)
{
    if (e.type() != QEvent::KeyPress)
        return KeyResult::Ignored; // press and auto-repeat
    switch (e.key()) {
    case Qt::Key_Down:
        if (!m_gridNode->isAttached())
            return KeyResult::Ignored; // the wrapper moves down
        focusAndReveal(m_gridNode);
        return KeyResult::Handled;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // While editing the arrows belong to the text cursor.
        if (!m_searchNode->hasPrimaryFocus())
            return KeyResult::Ignored;
        // The end side is Right in a left-to-right layout and Left in a right-to-left one; the
        // comparison flips the result when the layout is mirrored.
        const bool endSide = (e.key() == Qt::Key_Right) != m_rightToLeft;
        if (endSide && showClear() && m_clearNode->isAttached())
            focusAndReveal(m_clearNode);
        // Handled even when there is nowhere to go, so the arrow does not carry focus out of the
        // search row.
        return KeyResult::Handled;
    }
    default:
        return KeyResult::Ignored;
    }
}

void LanguageScreenState::onMetrics()
{
    // Without a bound field or window the keyboard counts as not covering.
    const QQuickItem* field = m_searchNode->item();
    const QQuickWindow* window = field ? field->window() : nullptr;
    keyboardChanged(window && TextInputService::instance()->bottomInset(window) > 0);
}

AppLanguage* LanguageScreenState::language() const
{
    return m_language ? m_language : AppLanguage::instance();
}

// Normalised like the filter's own query, so text of blanks only is an empty query in both places,
// although showClear is still true for it.
QString LanguageScreenState::query() const
{
    return m_searchText.trimmed().toLower();
}

void LanguageScreenState::setSearchText(const QString& text)
{
    // The same text still passes when a tile is remembered, because that tile has to be forgotten.
    if (text == m_searchText && !m_rememberedIndex)
        return;
    m_searchText = text;
    // Must come before applyFilter, whose signals make the view read focusIndex again.
    m_rememberedIndex.reset();
    applyFilter();
    if (!m_searchNode->hasFocus())
        focusGridAfterFrame([this] { return !m_searchNode->hasFocus(); });
}

// Rebuilds both lists together, so that a position in m_shown names the same language in
// m_shownIndices. The signals come last, when both are complete.
void LanguageScreenState::applyFilter()
{
    m_shownIndices = filterLanguageOptions(m_searchText);
    m_shown.clear();
    const auto options = languageOptions();
    for (int i : m_shownIndices) {
        const LanguageOption& o = options[std::size_t(i)];
        QVariantMap row;
        row.insert(QStringLiteral("code"), o.code.toString());
        row.insert(QStringLiteral("englishName"), o.englishName.toString());
        row.insert(QStringLiteral("nativeName"), o.nativeName.toString());
        row.insert(QStringLiteral("flagCode"), flagCodeFromEmoji(o.flag));
        row.insert(QStringLiteral("fullyTranslated"), isFullyTranslated(o.code));
        m_shown << row;
    }
    emit shownChanged();
    emit focusIndexChanged();
}

int LanguageScreenState::focusIndex() const
{
    // languageFocusIndex would answer 0 for an empty list; -1 tells the view that no language tile
    // has focus.
    if (m_shownIndices.isEmpty())
        return -1;
    return languageFocusIndex(m_shownIndices, m_rememberedIndex, query(), m_currentCode);
}

bool LanguageScreenState::showNote() const
{
    return !isFullyTranslated(m_currentCode);
}

double LanguageScreenState::initialScrollOffset(double screenWidth) const
{
    return initialLanguageScrollOffset(m_currentCode, screenWidth);
}

int LanguageScreenState::columnsFor(double screenWidth) const
{
    return languageGridColumns(screenWidth);
}

void LanguageScreenState::choose(int shownIndex)
{
    if (shownIndex < 0 || shownIndex >= m_shownIndices.size())
        return;
    // Resolved to a code now, since the filter may change while the switch is pending.
    const QString code = languageOptions()[std::size_t(m_shownIndices[shownIndex])].code.toString();
    // Counter and busy flag are set before the task starts, because a QCoro task runs at once up
    // to its first suspension and may finish inside this call.
    const int generation = ++m_chooseGeneration;
    m_busy = true;
    emit busyChanged();
    chooseTask(QPointer<LanguageScreenState>(this), language(), code, shownIndex,
        [this, code, shownIndex, generation](bool ok, const QString& error) {
            // With two quick choices the first returns with generation 1 while the member is 2, so
            // its result or error is dropped and busy stays set for the second.
            if (generation != m_chooseGeneration)
                return; // a later choice is under way
            m_busy = false;
            emit busyChanged();
            if (!ok) {
                debugLog(QStringLiteral("[LANG] choosing %1 failed: %2").arg(code, error));
                emit chooseFailed(error);
                return;
            }
            // Both values are stored before any signal, as focusIndex reads both. After a failure
            // the earlier code and tile stay in place.
            m_currentCode = code;
            m_rememberedIndex = shownIndex;
            emit currentCodeChanged();
            emit focusIndexChanged();
            emit chosen(shownIndex);
            // gridNode is now on the chosen tile.
            focusGridAfterFrame({});
        });
}

void LanguageScreenState::clear()
{
    // Focus first: with the field unfocused, setSearchText would schedule a move to the grid.
    m_searchNode->requestFocus();
    setSearchText(QString());
}

void LanguageScreenState::searchSubmitted()
{
    focusGridAfterFrame({});
}

void LanguageScreenState::keyboardChanged(bool keyboardCovers)
{
    // Focus lies inside the search node but not on the node itself while the text is being edited.
    const bool editing = m_searchNode->hasFocus() && !m_searchNode->hasPrimaryFocus();
    if (editing && keyboardCovers) {
        m_keyboardShown = true;
        return;
    }
    // Only a keyboard seen during editing counts, so a report of no keyboard before it has opened
    // does not end the editing.
    if (!keyboardCovers && m_keyboardShown) {
        m_keyboardShown = false;
        m_searchNode->requestFocus(); // editing ends; arrows navigate again
        return;
    }
    // If the keyboard is still up but editing is over, the flag is cleared and a later close
    // leaves focus alone.
    m_keyboardShown = false;
}

QString LanguageScreenState::flagUrl(const QString& countryCode) const
{
    // An empty code would otherwise produce the path of an image without a name.
    return countryCode.isEmpty() ? QString() : flagImageUrl(countryCode);
}

} // namespace vexo
