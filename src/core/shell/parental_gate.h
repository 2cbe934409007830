#pragma once
// The gate in front of the adult group: whether protection is on (the
// screens' copy of "parental_control"), and the decision and questions before
// an adult group opens. The questions themselves are dialogs of a higher
// layer, handed in as ParentalPrompts; without them the gate refuses. QML
// sees the process instance as the singleton `Parental`.
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace vexo {

class StorageService;

// The questions the gate asks, shown by whoever provides them.
class ParentalPrompts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Asks for the stored code; true only when the user entered it.
    virtual QCoro::Task<bool> askParentalPin() = 0;
    // The adult confirmation; true only when the user chose to open.
    virtual QCoro::Task<bool> confirmAdult() = 0;
};

// What opening an adult group takes.
enum class AdultGateStep { AskCode, ConfirmOnly };
// The code when protection is on and a code is stored; else a confirmation.
AdultGateStep adultGateStep(bool parentalEnabled, bool hasStoredCode);

class ParentalGate : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Parental)
    QML_SINGLETON
    Q_PROPERTY(bool parentalEnabled READ parentalEnabled NOTIFY parentalEnabledChanged)
    Q_PROPERTY(bool flagLoaded READ flagLoaded NOTIFY parentalEnabledChanged)
public:
    // Over the given store (tests); nullptr: StorageService::instance().
    // (Not default-constructible: QML would make an instance of its own
    // instead of calling create().)
    explicit ParentalGate(StorageService* storage, QObject* parent = nullptr);
    static ParentalGate* instance();
    static ParentalGate* create(QQmlEngine*, QJSEngine*);

    void setPrompts(ParentalPrompts* prompts) { m_prompts = prompts; }
    ParentalPrompts* prompts() const { return m_prompts; }
    StorageService& storage() const;

    bool parentalEnabled() const { return m_enabled; }
    bool flagLoaded() const { return m_loaded; }
    // Initialises the store when needed and reads the stored flag. False
    // (and nothing read) when the store cannot be initialised.
    bool loadFlag();
    // After the settings dialog saved the flag.
    void setParentalEnabled(bool enabled);

    // Whether the user may open the adult group now: the flag is read first
    // when it has not been yet; then the code is asked when protection is on
    // and a code is stored, else a confirmation. False without prompts or
    // when the store cannot be read. Attempts are not limited.
    QCoro::Task<bool> mayOpenAdult();
    // The same for a caller with a plain action: onOpen runs when the answer
    // is yes and context still lives.
    void checkParentalPinForAdult(QObject* context, std::function<void()> onOpen);

signals:
    void parentalEnabledChanged();

private:
    StorageService* m_storage = nullptr;
    QPointer<ParentalPrompts> m_prompts;
    bool m_enabled = false;
    bool m_loaded = false;
};

} // namespace vexo
