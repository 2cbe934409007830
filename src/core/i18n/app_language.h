#pragma once
// AppLanguage: the one observable language value of the process.
//
// Its code is set once, on first use, from the stored choice or the system's
// locales, and changes only through setLanguage (the user's choice, stored
// first, then published) and resyncLanguage (resume and the platform's
// locale-change notification, only while no choice is stored).
//
// QML sees it as the singleton AppLanguage; texts bind through the Tr
// singleton (Tr.tr("lang.title")), which reads the code and so re-evaluates
// when the language changes, without rebuilding the views around them.
#include "core/i18n/language_detection.h"

#include <QCoro/QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace vexo {

// The two operations of the preferences store that the language needs.
struct LanguageStorage {
    // The stored "language" preference; none when unset or empty.
    std::function<std::optional<QString>()> storedLanguage;
    // Writes "language"; completes when the write has; throws when it fails.
    std::function<QCoro::Task<void>(const QString&)> saveLanguage;
};

// The storage used by the process-wide instance.
LanguageStorage defaultLanguageStorage();

class AppLanguage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString code READ code NOTIFY codeChanged)
    Q_PROPERTY(bool rtl READ isRtl NOTIFY codeChanged)

public:
    AppLanguage(LanguageStorage storage, SystemLocaleProvider locales, QObject* parent = nullptr);
    ~AppLanguage() override;

    // The process-wide instance, created on first use with the stored choice
    // or the detected system language.
    static AppLanguage* instance();
    // Makes language the process-wide instance (not owned); nullptr goes
    // back to the default one. For tests and for wiring at start.
    static void install(AppLanguage* language);
    static AppLanguage* create(QQmlEngine*, QJSEngine*);

    QString code() const { return m_code; }
    bool isRtl() const;

    std::optional<QString> storedLanguage() const;
    QString detectSystemLanguage() const;
    // The stored language, else the detected one.
    QString initialLanguage() const;

    // Stores code as "language", waits for the write, then makes it current.
    // When the write fails the exception propagates and the code stays.
    QCoro::Task<void> setLanguage(QString code);

    // setLanguage without waiting, for QML; languageChosen or
    // languageChangeFailed tells the outcome.
    Q_INVOKABLE void chooseLanguage(const QString& code);

    // Lookups in an explicit language, for the Tr singleton.
    Q_INVOKABLE QString text(const QString& code, const QString& key) const;
    Q_INVOKABLE QString textArgs(const QString& code, const QString& key, const QJSValue& args) const;
    Q_INVOKABLE bool isRtlLanguage(const QString& code) const;
    // The country code of a language's flag image, or "".
    Q_INVOKABLE QString flagCodeOf(const QString& code) const;

public slots:
    // When no language is stored, follows the system's language.
    void resyncLanguage();

signals:
    void codeChanged(const QString& code);
    void languageChosen(const QString& code);
    void languageChangeFailed(const QString& code, const QString& error);

private:
    void publish(const QString& code);

    LanguageStorage m_storage;
    SystemLocaleProvider m_locales;
    QString m_code;
};

} // namespace vexo
