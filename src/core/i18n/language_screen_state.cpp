#include "core/i18n/language_screen_state.h"

#include "core/base/log.h"
#include "core/i18n/app_language.h"
#include "core/i18n/language_names.h"
#include "core/i18n/language_options.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>

#include <exception>

namespace vexo {
namespace {

QCoro::Task<void> chooseTask(QPointer<LanguageScreenState> self, AppLanguage* language, QString code,
                             int shownIndex, std::function<void(bool, QString)> done)
{
    try {
        co_await language->setLanguage(code);
    } catch (const std::exception& e) {
        if (self) done(false, QString::fromUtf8(e.what()));
        co_return;
    }
    if (self) done(true, {});
}

}  // namespace

LanguageScreenState::LanguageScreenState(QObject* parent) : LanguageScreenState(nullptr, parent) {}

LanguageScreenState::LanguageScreenState(AppLanguage* language, QObject* parent)
    : QObject(parent), m_language(language)
{
    m_currentCode = this->language()->code();
    applyFilter();
}

AppLanguage* LanguageScreenState::language() const
{
    return m_language ? m_language : AppLanguage::instance();
}

QString LanguageScreenState::query() const
{
    return m_searchText.trimmed().toLower();
}

void LanguageScreenState::setSearchText(const QString& text)
{
    if (text == m_searchText && !m_rememberedIndex) return;
    m_searchText = text;
    m_rememberedIndex.reset();
    applyFilter();
}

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
    if (m_shownIndices.isEmpty()) return -1;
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
    if (shownIndex < 0 || shownIndex >= m_shownIndices.size()) return;
    const QString code = languageOptions()[std::size_t(m_shownIndices[shownIndex])].code.toString();
    const int generation = ++m_chooseGeneration;
    m_busy = true;
    emit busyChanged();
    chooseTask(QPointer<LanguageScreenState>(this), language(), code, shownIndex,
               [this, code, shownIndex, generation](bool ok, const QString& error) {
                   if (generation != m_chooseGeneration) return;  // a later choice is under way
                   m_busy = false;
                   emit busyChanged();
                   if (!ok) {
                       debugLog(QStringLiteral("[LANG] choosing %1 failed: %2").arg(code, error));
                       emit chooseFailed(error);
                       return;
                   }
                   m_currentCode = code;
                   m_rememberedIndex = shownIndex;
                   emit currentCodeChanged();
                   emit focusIndexChanged();
                   emit chosen(shownIndex);
               });
}

void LanguageScreenState::clear()
{
    m_searchText.clear();
    m_rememberedIndex.reset();
    applyFilter();
}

int LanguageScreenState::searchKeyAction(int key, bool rightToLeft, bool hasTiles) const
{
    switch (key) {
    case Qt::Key_Down:
        return hasTiles ? FocusGrid : Ignore;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool endSide = (key == Qt::Key_Right) != rightToLeft;
        return endSide && showClear() ? FocusClear : Swallow;
    }
    default:
        return Ignore;
    }
}

bool LanguageScreenState::keyboardChanged(bool editing, bool keyboardCovers)
{
    if (editing && keyboardCovers) {
        m_keyboardShown = true;
        return false;
    }
    if (!keyboardCovers && m_keyboardShown) {
        m_keyboardShown = false;
        return true;
    }
    m_keyboardShown = false;
    return false;
}

QString LanguageScreenState::flagUrl(const QString& countryCode) const
{
    return countryCode.isEmpty() ? QString() : flagImageUrl(countryCode);
}

}  // namespace vexo
