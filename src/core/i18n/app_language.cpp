/*
 * Keeps the process's current language code and tells observers when it changes. The constructor
 * takes the stored choice or detects one; after that a new code goes through publish, which emits
 * codeChanged only for a different value. A choice from QML runs from chooseLanguage through
 * chooseTask to setLanguage, which waits for the save before it publishes. The text lookups take
 * their language as an argument and leave the current code alone.
 */
#include "core/i18n/app_language.h"

#include "core/base/log.h"
#include "core/i18n/language_names.h"
#include "core/i18n/translations.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QPointer>
#include <QQmlEngine>
#include <exception>

namespace vexo {
namespace {

// Not owned; the destructor clears it so that instance() can't return a deleted object.
AppLanguage* g_installed = nullptr;

// Parameters are taken by value because the coroutine outlives the call that started it. Nobody
// awaits the task, so failures are caught here and reported as a signal.
QCoro::Task<void> chooseTask(QPointer<AppLanguage> self, QString code)
{
    try {
        co_await self->setLanguage(code);
        // The object may have been destroyed while the save was pending.
        if (self)
            emit self->languageChosen(code);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[LANG] could not store the language \"%1\": %2")
                     .arg(code, QString::fromUtf8(e.what())));
        if (self)
            emit self->languageChangeFailed(code, QString::fromUtf8(e.what()));
    }
}

} // namespace

AppLanguage::AppLanguage(LanguageStorage storage, SystemLocaleProvider locales, QObject* parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_locales(std::move(locales))
{
    m_code = initialLanguage();
}

AppLanguage::~AppLanguage()
{
    if (g_installed == this)
        g_installed = nullptr;
}

AppLanguage* AppLanguage::instance()
{
    if (g_installed)
        return g_installed;
    // Created once and never deleted, so install(nullptr) returns to the same object with its code
    // intact.
    static AppLanguage* fallback = new AppLanguage(defaultLanguageStorage(), &readSystemLocales);
    return fallback;
}

void AppLanguage::install(AppLanguage* language)
{
    g_installed = language;
}

AppLanguage* AppLanguage::create(QQmlEngine*, QJSEngine*)
{
    AppLanguage* language = instance();
    // Without this the QML engine could delete an instance that C++ code still uses.
    QJSEngine::setObjectOwnership(language, QJSEngine::CppOwnership);
    return language;
}

bool AppLanguage::isRtl() const
{
    return vexo::isRtlLanguage(m_code);
}

std::optional<QString> AppLanguage::storedLanguage() const
{
    if (!m_storage.storedLanguage)
        return std::nullopt;
    try {
        auto stored = m_storage.storedLanguage();
        if (stored && !stored->isEmpty())
            return stored;
    } catch (const std::exception& e) {
        // An unreadable store counts as no choice, so the caller goes on to detection.
        debugLog(QStringLiteral("[LANG] stored language unreadable: %1").arg(QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

QString AppLanguage::detectSystemLanguage() const
{
    try {
        // A missing provider yields empty locales, for which detection ends in "en", the same
        // result as a provider that throws.
        const SystemLocales locales = m_locales ? m_locales() : SystemLocales {};
        return vexo::detectSystemLanguage(locales.preferred, locales.primary);
    } catch (const std::exception&) {
        return QStringLiteral("en");
    }
}

QString AppLanguage::initialLanguage() const
{
    if (auto stored = storedLanguage())
        return *stored;
    return detectSystemLanguage();
}

QCoro::Task<void> AppLanguage::setLanguage(QString code)
{
    // Guards the access after co_await, since this may be gone by then. With no saveLanguage
    // function the code is published at once.
    QPointer<AppLanguage> self(this);
    if (m_storage.saveLanguage)
        co_await m_storage.saveLanguage(code);
    if (self)
        self->publish(code);
}

void AppLanguage::chooseLanguage(const QString& code)
{
    chooseTask(QPointer<AppLanguage>(this), code);
}

void AppLanguage::resyncLanguage()
{
    if (storedLanguage())
        return;
    const QString detected = detectSystemLanguage();
    if (detected != m_code) {
        debugLog(QStringLiteral("[LANG] system language is now %1").arg(detected));
        publish(detected);
    }
}

void AppLanguage::publish(const QString& code)
{
    // Choosing the current language again still saves it and emits languageChosen, but not
    // codeChanged.
    if (code == m_code)
        return;
    m_code = code;
    emit codeChanged(m_code);
}

QString AppLanguage::text(const QString& code, const QString& key) const
{
    return trIn(code, key);
}

QString AppLanguage::textArgs(const QString& code, const QString& key, const QJSValue& args) const
{
    TrArgs list;
    // An undefined or null argument leaves the list empty. Values are turned into text, so {
    // count: 5 } becomes the pair "count", "5".
    if (args.isObject()) {
        QJSValueIterator it(args);
        while (it.hasNext()) {
            it.next();
            list.emplace_back(it.name(), it.value().toString());
        }
    }
    return trArgsIn(code, key, list);
}

bool AppLanguage::isRtlLanguage(const QString& code) const
{
    return vexo::isRtlLanguage(code);
}

QString AppLanguage::flagCodeOf(const QString& code) const
{
    return languageFlagCode(code).value_or(QString());
}

} // namespace vexo
