/*
 * Runs the life of a modal dialog as a coroutine: exec() asks the root state to show the view,
 * parks the caller's handle in m_waiter and sleeps until finish() or the destructor answers it. A
 * dialog runs once, from open to ended. showNotice() and confirmAction() wrap this for callers
 * that need no dialog object of their own.
 */
#include "library/settings_dialogs.h"

#include "core/i18n/translations.h"
#include "core/shell/root_state.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace vexo {

DialogState::DialogState(RootState* root, QObject* parent)
    : QObject(parent)
    , m_root(root ? root : RootState::instance())
{
}

DialogState::~DialogState()
{
    // Gone while it shows: the waiting caller hears no.
    if (m_open) {
        m_open = false;
        resumeWaiter(false);
    }
}

QCoro::Task<bool> DialogState::exec()
{
    // A repeated exec() does not show the dialog again; it returns the stored result, which is
    // false until finish() has set one.
    if (m_shown)
        co_return m_result;
    m_shown = true;
    m_open = true;
    emit openChanged();
    if (!m_root || !m_root->requestDialog(view(), this)) {
        finish(false);
        co_return false;
    }
    // The dialog may already have ended inside requestDialog(). No waiter was registered then, so
    // suspending now would wait for ever.
    if (!m_open)
        co_return m_result;
    struct Awaiter {
        DialogState* dialog;
        std::shared_ptr<bool> answer;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { dialog->m_waiter = { handle, answer }; }
        bool await_resume() const noexcept { return *answer; }
    };
    // Named before it is awaited: g++ 12 frees a temporary awaited in co_return too early.
    Awaiter awaiter { this, std::make_shared<bool>(false) };
    const bool answer = co_await awaiter;
    co_return answer;
}

void DialogState::resumeWaiter(bool result)
{
    // Emptying m_waiter first means the handle is resumed at most once, even when the destructor
    // runs after finish().
    Waiter waiter = std::exchange(m_waiter, {});
    if (!waiter.handle)
        return;
    *waiter.answer = result;
    // The application is the timer's context, so the resume still happens if this dialog is
    // deleted first. The answer survives in the awaiter's shared pointer.
    QTimer::singleShot(0, QCoreApplication::instance(), [handle = waiter.handle] { handle.resume(); });
}

void DialogState::dismiss()
{
    finish(false);
}

void DialogState::finish(bool result)
{
    if (!m_open)
        return;
    m_open = false;
    m_result = result;
    emit openChanged();
    emit finished(result);
    resumeWaiter(result);
}

NoticeDialogState::NoticeDialogState(QString title, QString body, RootState* root)
    : DialogState(root)
    , m_title(std::move(title))
    , m_body(std::move(body))
{
}

QUrl NoticeDialogState::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/NoticeDialog.qml"));
}

ConfirmDialogState::ConfirmDialogState(
    QString title, QString body, QString okText, bool destructive, RootState* root)
    : DialogState(root)
    , m_title(std::move(title))
    , m_body(std::move(body))
    , m_okText(std::move(okText))
    , m_destructive(destructive)
{
}

QUrl ConfirmDialogState::view() const
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Library/qml/ConfirmDialog.qml"));
}

void showNotice(const QString& title, const QString& body, RootState* root)
{
    // The dialog is a parameter, not a capture: parameters live in the coroutine frame, while the
    // lambda object is gone after this statement.
    [](DialogPtr<NoticeDialogState> dialog) -> QCoro::Task<> { co_await dialog->exec(); }(
                                                makeDialog<NoticeDialogState>(title, body, root));
}

QCoro::Task<bool> confirmAction(QString title, RootState* root)
{
    auto dialog = makeDialog<ConfirmDialogState>(title, QString(), tr(u"common.ok"), true, root);
    QCoro::Task<bool> shown = dialog->exec();
    const bool answer = co_await shown;
    co_return answer;
}

} // namespace vexo
