#pragma once
// The modal dialogs of the settings screens. A dialog's state object is shown
// through the root view's dialog layer (RootState::requestDialog) and ends
// with a yes or a no: the user's choice, or no when it is dismissed (cancel,
// a tap outside it, the back key) or when no window shows dialogs. The state
// object belongs to whoever opened it; DialogPtr deletes it after the view.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <coroutine>
#include <memory>
#include <qcoro/qcorotask.h>

namespace vexo {

class RootState;

class DialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings screens")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
public:
    // root: the root view's state; nullptr: RootState::instance().
    explicit DialogState(RootState* root = nullptr, QObject* parent = nullptr);
    ~DialogState() override;

    // The QML component of the dialog.
    virtual QUrl view() const = 0;
    bool isOpen() const { return m_open; }
    bool result() const { return m_result; }

    // Shows the dialog and waits for its end; the answer (false when nothing
    // could show it, or when the state goes while it shows). The waiting
    // coroutine resumes on a later event-loop turn, never inside the state's
    // own call, and does not need the state to live on.
    QCoro::Task<bool> exec();
    // Cancel, a tap outside, the back key: the dialog ends with no.
    Q_INVOKABLE virtual void dismiss();

signals:
    void openChanged();
    // The dialog has ended with this answer; its view goes.
    void finished(bool result);

protected:
    void finish(bool result);

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        std::shared_ptr<bool> answer;
    };
    void resumeWaiter(bool result);

    QPointer<RootState> m_root;
    bool m_open = false;
    bool m_shown = false;
    bool m_result = false;
    Waiter m_waiter;
};

// Deletes a dialog state on a later event-loop turn, after its view.
struct DialogDeleter {
    void operator()(QObject* o) const
    {
        if (o)
            o->deleteLater();
    }
};
template <typename T> using DialogPtr = std::unique_ptr<T, DialogDeleter>;
template <typename T, typename... Args> DialogPtr<T> makeDialog(Args&&... args)
{
    return DialogPtr<T>(new T(std::forward<Args>(args)...));
}

// The one-button notice: a title, a text and "common.ok".
class NoticeDialogState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showNotice")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
public:
    NoticeDialogState(QString title, QString body, RootState* root = nullptr);
    QUrl view() const override;
    QString title() const { return m_title; }
    QString body() const { return m_body; }
    Q_INVOKABLE void ok() { finish(true); }

private:
    QString m_title;
    QString m_body;
};

// A yes/no question. The safe choice "common.cancel" has the first focus;
// the yes button (okText) is red when destructive.
class ConfirmDialogState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by confirmAction")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString body READ body CONSTANT)
    Q_PROPERTY(QString okText READ okText CONSTANT)
    Q_PROPERTY(bool destructive READ destructive CONSTANT)
public:
    ConfirmDialogState(
        QString title, QString body, QString okText, bool destructive, RootState* root = nullptr);
    QUrl view() const override;
    QString title() const { return m_title; }
    QString body() const { return m_body; }
    QString okText() const { return m_okText; }
    bool destructive() const { return m_destructive; }
    Q_INVOKABLE void accept() { finish(true); }

private:
    QString m_title;
    QString m_body;
    QString m_okText;
    bool m_destructive;
};

// Opens the notice and returns at once.
void showNotice(const QString& title, const QString& body, RootState* root = nullptr);
// The question with the title only; true only when the user chose OK.
QCoro::Task<bool> confirmAction(QString title, RootState* root = nullptr);

} // namespace vexo
