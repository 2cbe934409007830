/*
 * Decides whether the adult group may open, and keeps an in-memory copy of the protection flag for
 * the screens. The copy is filled from the store by loadFlag() or directly by
 * setParentalEnabled(); either one marks it as loaded. mayOpenAdult() loads it on demand, lets
 * adultGateStep() pick the question and awaits the matching prompt, and checkParentalPinForAdult()
 * wraps that answer for callers with a callback.
 */
#include "core/shell/parental_gate.h"

#include "core/base/log.h"
#include "core/storage/storage_service.h"

#include <QJSEngine>
#include <type_traits>

namespace vexo {

AdultGateStep adultGateStep(bool parentalEnabled, bool hasStoredCode)
{
    // Protection on without a stored code gives ConfirmOnly, the same step as protection off.
    return parentalEnabled && hasStoredCode ? AdultGateStep::AskCode : AdultGateStep::ConfirmOnly;
}

// The engine constructs a default-constructible singleton itself and never
// calls create(): the screens would read a gate of their own.
static_assert(!std::is_default_constructible_v<ParentalGate>);

ParentalGate::ParentalGate(StorageService* storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
}

ParentalGate* ParentalGate::instance()
{
    static ParentalGate* gate = new ParentalGate(nullptr);
    return gate;
}

ParentalGate* ParentalGate::create(QQmlEngine*, QJSEngine*)
{
    ParentalGate* gate = instance();
    QJSEngine::setObjectOwnership(gate, QJSEngine::CppOwnership);
    return gate;
}

StorageService& ParentalGate::storage() const
{
    return m_storage ? *m_storage : StorageService::instance();
}

bool ParentalGate::loadFlag()
{
    StorageService& store = storage();
    try {
        if (!store.isInitialized())
            store.init();
    } catch (const StorageError& e) {
        debugLog(QStringLiteral("[PARENTAL] store not ready: ") + e.message());
        return false;
    }
    const bool enabled = store.parentalControlEnabled();
    // The first load counts as a change even if the flag stays false, because flagLoaded shares
    // this notify signal.
    const bool changed = !m_loaded || enabled != m_enabled;
    m_enabled = enabled;
    m_loaded = true;
    if (changed)
        emit parentalEnabledChanged();
    return true;
}

void ParentalGate::setParentalEnabled(bool enabled)
{
    // Updates only the copy in memory; the store is not written here.
    const bool changed = !m_loaded || enabled != m_enabled;
    m_enabled = enabled;
    m_loaded = true;
    if (changed)
        emit parentalEnabledChanged();
}

QCoro::Task<bool> ParentalGate::mayOpenAdult()
{
    // The decision never runs on the flag's start value.
    if (!m_loaded && !loadFlag())
        co_return false;
    QPointer<ParentalPrompts> prompts = m_prompts;
    if (!prompts) {
        debugLog(QStringLiteral("[PARENTAL] no prompts: the adult group stays closed"));
        co_return false;
    }
    const AdultGateStep step = adultGateStep(m_enabled, storage().hasParentalPin());
    // Each task is named before it is awaited (g++ 12 frees a temporary
    // awaited in co_return too early).
    if (step == AdultGateStep::AskCode) {
        QCoro::Task<bool> asked = prompts->askParentalPin();
        const bool yes = co_await asked;
        co_return yes;
    }
    QCoro::Task<bool> confirmed = prompts->confirmAdult();
    const bool yes = co_await confirmed;
    co_return yes;
}

void ParentalGate::checkParentalPinForAdult(QObject* context, std::function<void()> onOpen)
{
    // The lambda captures nothing: its parameters are kept in the coroutine frame, while captures
    // would die with the temporary lambda at the first suspension. A null context makes guard
    // null, so the action never runs.
    [](QPointer<ParentalGate> self, QPointer<QObject> guard, std::function<void()> action) -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool yes = co_await self->mayOpenAdult();
        if (yes && guard && action)
            action();
    }(this, context, std::move(onOpen));
}

} // namespace vexo
