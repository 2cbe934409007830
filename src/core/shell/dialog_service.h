#pragma once
// The shared notice and confirmation dialogs. C++ asks; the root view's
// DialogHost (QML) shows the dialog and answers. QML sees the process
// instance as the singleton `DialogService`.
//
//   DialogService::instance()->showNotice(title, body);     // returns at once
//   if (co_await DialogService::instance()->confirmAction(title)) { ... }
//
// A confirmation is true only when the user chose "common.ok"; cancel, the
// back key, a tap outside, or no host to show it give false.
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace vexo {

class DialogService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // Not default constructible, so QML takes the process instance through
    // create().
    explicit DialogService(QObject* parent);
    static DialogService* instance();
    static DialogService* create(QQmlEngine*, QJSEngine*);

    // Opens a one-button notice and returns without waiting for it.
    Q_INVOKABLE void showNotice(const QString& title, const QString& body);
    // Opens a yes/no question; completes with the answer.
    QCoro::Task<bool> confirmAction(QString title);
    // From QML too: the answer comes back through confirmAnswered.
    Q_INVOKABLE int askConfirm(const QString& title);

    // The host's answer to a dialog (notices answer too, with false).
    Q_INVOKABLE void answer(int id, bool value);
    // Dialogs asked and not answered yet.
    int openDialogs() const { return int(m_open.size()); }

signals:
    void noticeRequested(int id, const QString& title, const QString& body);
    void confirmRequested(int id, const QString& title);
    void confirmAnswered(int id, bool value);

private:
    int m_nextId = 1;
    QHash<int, bool> m_open; // id -> is a confirmation
};

} // namespace vexo
