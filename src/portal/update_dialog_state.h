#pragma once
// The update dialog's state: it checks once when the dialog opens, then
// shows up to date, the found release (size, notes, install or the download
// page) or the failure, and runs the installation with its progress. The
// dialog's view binds to it; the dialog closes through close().
#include "portal/update_service.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace vexo {

class UpdateDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen's openUpdateDialog")
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool downloading READ downloading NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // Downloading with no known total yet: the bar runs without a value.
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
    // "checking", "downloading", "message" or "found".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString foundText READ foundText NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    // Release notes, plain text.
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    // The red text under the found release; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString firstButtonLabel READ firstButtonLabel NOTIFY changed)
    // Empty when the second button does not show.
    Q_PROPERTY(QString secondButtonLabel READ secondButtonLabel NOTIFY changed)
public:
    // openUrl answers whether the page opened; downloadPageUrl is
    // base + "/download".
    UpdateDialogState(UpdateService* service, std::function<bool(const QString&)> openUrl,
        QString downloadPageUrl, QObject* parent = nullptr);

    bool checking() const { return m_checking; }
    bool downloading() const { return m_downloading; }
    double progress() const { return m_progress; }
    bool indeterminate() const { return m_downloading && m_progress == 0.0; }
    QString body() const;
    QString statusText() const;
    QString foundText() const;
    QString sizeText() const;
    QString notes() const;
    QString errorText() const;
    QString firstButtonLabel() const;
    QString secondButtonLabel() const;
    const std::optional<UpdateInfo>& info() const { return m_info; }
    bool isOpen() const { return m_open; }

    // The dialog shows: the check starts, once.
    Q_INVOKABLE void opened();
    // The second button: install, or open the download page.
    Q_INVOKABLE void pressSecond();
    // The first button, the back key, a tap outside. A running download
    // goes on; a successful installation still ends the application.
    Q_INVOKABLE void close();
    // The dialog layer could not show the view.
    Q_INVOKABLE void dismiss() { close(); }

signals:
    void changed();
    void closeRequested();
    // Show a one-button notice with this title and text.
    void noticeRequested(const QString& title, const QString& text);

private:
    QCoro::Task<> runCheck();
    QCoro::Task<> runInstall();
    bool updateAvailable() const { return m_info && m_info->isUpdateAvailable(); }
    bool latestIsInstaller() const;

    QPointer<UpdateService> m_service;
    std::function<bool(const QString&)> m_openUrl;
    QString m_downloadPageUrl;
    bool m_open = true;
    bool m_started = false;
    bool m_checking = true;
    bool m_downloading = false;
    double m_progress = 0.0;
    // A translation key with its {v} argument (may be empty).
    QString m_messageKey;
    QString m_messageArg;
    std::optional<UpdateInfo> m_info;
};

} // namespace vexo
