/*
 * Asks for the parental code, confirms adult content and edits the parental settings.
 * ParentalDialogs makes each dialog, waits for its answer in a coroutine and returns it as a bool.
 * The dialogs work on the store themselves: the question compares the typed text with the stored
 * code, and the settings dialog holds its edits until save, except for deleting the code, which is
 * stored at once. The gate's flag is changed last, after the store has accepted everything.
 */
#include "library/parental_dialogs.h"

#include "core/base/log.h"
#include "core/i18n/translations.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"

namespace vexo {

namespace {
constexpr QRgb kGreen = 0xFF10B981;
constexpr QRgb kRed = 0xFFEF4444;
} // namespace

// ---- the code question ---------------------------------------------------------------

ParentalCodeQuestion::ParentalCodeQuestion(StorageService& storage, RootState* root)
    : DialogState(root)
    , m_storage(storage)
{
}

QUrl ParentalCodeQuestion::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/ParentalCodeDialog.qml"));
}

void ParentalCodeQuestion::check(const QString& text)
{
    // The view may still deliver a press after the question has ended; it must not finish the
    // dialog a second time.
    if (!isOpen())
        return;
    if (m_storage.checkParentalPin(text)) {
        finish(true);
        return;
    }
    m_errorText = vexo::tr(u"dlg.wrongCode");
    emit errorTextChanged();
}

// ---- the settings dialog ---------------------------------------------------------------

ParentalSettingsDialog::ParentalSettingsDialog(
    StorageService& storage, ParentalGate& gate, bool enabled, bool hadCode, RootState* root)
    : DialogState(root)
    , m_storage(storage)
    , m_gate(&gate)
    , m_enabled(enabled)
    , m_hadCode(hadCode)
    , m_codeStored(hadCode)
    , m_codeNode(new FocusNode(QStringLiteral("parentalCode"), this))
{
    // Needs m_codeNode, which the initializer list has just made, and brings it in line with the
    // flag the dialog opens with.
    followEnabled();
}

// The code field takes part in focus travel only while protection is on.
void ParentalSettingsDialog::followEnabled()
{
    m_codeNode->setSkipTraversal(!m_enabled);
    m_codeNode->setCanRequestFocus(m_enabled);
}

QUrl ParentalSettingsDialog::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/ParentalSettingsDialog.qml"));
}

void ParentalSettingsDialog::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    // Changes only the dialog's own copy; the store and the gate keep the old value until save.
    m_enabled = on;
    followEnabled();
    emit changed();
}

void ParentalSettingsDialog::setCode(const QString& text)
{
    if (text == m_code)
        return;
    m_code = text;
    emit changed();
}

void ParentalSettingsDialog::setRemoteTyping(bool on)
{
    if (on == m_remoteTyping)
        return;
    m_remoteTyping = on;
    emit changed();
}

QString ParentalSettingsDialog::readout() const
{
    return m_code.isEmpty() ? QStringLiteral("\u2014") : QString(m_code.size(), QChar(0x2022));
}

QString ParentalSettingsDialog::hintText() const
{
    // Hint and note both give way to an empty text while the code is being typed by remote.
    if (m_remoteTyping)
        return {};
    return vexo::tr(m_enabled ? u"parental.code" : u"parental.enableFirst");
}

QString ParentalSettingsDialog::noteText() const
{
    return m_enabled && !m_remoteTyping ? vexo::tr(u"sub.emptyNote") : QString();
}

QString ParentalSettingsDialog::toggleText() const
{
    return vexo::tr(m_enabled ? u"parental.disable" : u"parental.enable");
}

QColor ParentalSettingsDialog::accent() const
{
    return QColor::fromRgba(m_enabled ? kGreen : kRed);
}

void ParentalSettingsDialog::deleteCode()
{
    if (!isOpen())
        return;
    try {
        m_storage.setParentalPin(QString());
    } catch (const StorageError& e) {
        // Returning here leaves the typed text and codeStored untouched, so after a failed delete
        // the dialog still reports a stored code.
        m_errorText = e.message();
        emit changed();
        return;
    }
    m_code.clear();
    // Also affects a later save: with no code stored, an empty field is written as the empty code
    // and no longer means "keep". hadCode stays as it was when the dialog opened.
    m_codeStored = false;
    m_errorText.clear();
    emit changed();
}

void ParentalSettingsDialog::save()
{
    if (!isOpen())
        return;
    try {
        m_storage.setParentalControl(m_enabled);
        // With protection on, " 1234 " stores "1234", and a field of blanks trims to nothing and
        // counts as untouched. Untouched keeps a stored code, or writes the empty code when there
        // is none. With protection off the typed text is ignored and the empty code is stored.
        const QString typed = m_enabled ? m_code.trimmed() : QString();
        // Nothing typed keeps the stored code; the hash cannot be shown, so
        // an untouched field means "no change".
        if (!m_enabled || !typed.isEmpty() || !m_codeStored)
            m_storage.setParentalPin(typed);
    } catch (const StorageError& e) {
        m_errorText = e.message();
        emit changed();
        return;
    }
    // Reached only when no store call above has thrown; a failure leaves the gate's flag as it was
    // and the dialog open with its error.
    if (m_gate)
        m_gate->setParentalEnabled(m_enabled);
    finish(true);
}

// ---- the prompts ---------------------------------------------------------------------

ParentalDialogs::ParentalDialogs(
    StorageService* storage, ParentalGate* gate, RootState* root, QObject* parent)
    : ParentalPrompts(parent)
    , m_storage(storage)
    , m_gate(gate)
    , m_root(root)
{
}

StorageService& ParentalDialogs::storage() const
{
    return m_storage ? *m_storage : StorageService::instance();
}

ParentalGate& ParentalDialogs::gate() const
{
    return m_gate ? *m_gate : *ParentalGate::instance();
}

QCoro::Task<bool> ParentalDialogs::askParentalPin()
{
    // The question and its running task are locals of the coroutine, so both stay alive in its
    // frame until the answer arrives.
    auto question = makeDialog<ParentalCodeQuestion>(storage(), m_root.data());
    QCoro::Task<bool> shown = question->exec();
    const bool answer = co_await shown;
    co_return answer;
}

QCoro::Task<bool> ParentalDialogs::confirmAdult()
{
    auto dialog = makeDialog<ConfirmDialogState>(
        vexo::tr(u"dlg.adultTitle"), vexo::tr(u"dlg.adultBody"), vexo::tr(u"dlg.open"), false, m_root.data());
    QCoro::Task<bool> shown = dialog->exec();
    const bool answer = co_await shown;
    co_return answer;
}

QCoro::Task<bool> ParentalDialogs::openParentalControlDialog()
{
    // This object may be destroyed while the code question waits; the guard is tested before any
    // member is used again.
    QPointer<ParentalDialogs> self = this;
    StorageService& store = storage();
    try {
        // The store is opened on demand. If that fails no dialog appears, and the caller gets the
        // same false as for a cancelled one.
        if (!store.isInitialized())
            store.init();
    } catch (const StorageError& e) {
        debugLog(QStringLiteral("[PARENTAL] store not ready: ") + e.message());
        co_return false;
    }
    // The question follows the stored flag, not the screens' copy.
    const bool enabled = store.parentalControlEnabled();
    const bool hadCode = store.hasParentalPin();
    // Both are needed: with protection on but no code there is nothing to compare against, and
    // with protection off the settings open directly.
    if (enabled && hadCode) {
        const bool yes = co_await askParentalPin();
        if (!yes || !self)
            co_return false;
    }
    // gate() and m_root are members, so this line relies on the check of self above. The flags are
    // the values read before the question was asked. After the next wait only locals are used, so
    // no further check is needed.
    auto dialog = makeDialog<ParentalSettingsDialog>(store, gate(), enabled, hadCode, m_root.data());
    QCoro::Task<bool> shown = dialog->exec();
    const bool answer = co_await shown;
    co_return answer;
}

} // namespace vexo
