#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class QQuickWindow;

namespace vexo {

// The platform text-input service as the text fields use it: show and hide
// requests for the on-screen keyboard (one-way, through QInputMethod), and
// the window's bottom inset while the keyboard shows. Desktop platforms
// without an on-screen keyboard ignore the requests and report no inset.
class TextInputService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int showRequests READ showRequests NOTIFY requestsChanged)
    Q_PROPERTY(int hideRequests READ hideRequests NOTIFY requestsChanged)
public:
    static TextInputService* instance();
    static TextInputService* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void requestShow();
    Q_INVOKABLE void requestHide();
    int showRequests() const { return m_shows; }
    int hideRequests() const { return m_hides; }

    // Logical pixels of the window covered by the keyboard at its bottom.
    double bottomInset(const QQuickWindow* w) const;
    // Tests: a keyboard of this inset (below 0: the platform's again).
    void setInsetOverride(double inset);
    void resetCounts();

signals:
    void requestsChanged();
    void metricsChanged();

private:
    TextInputService();
    int m_shows = 0;
    int m_hides = 0;
    double m_insetOverride = -1;
};

} // namespace vexo
