#pragma once
// Parental control: the code question, the adult confirmation, and the
// settings dialog that turns protection on or off and sets, replaces or
// deletes the code. The code is stored only as its salted hash, so no dialog
// ever shows or pre-fills it: the settings dialog starts with an empty field
// and replaces the code only when a new one is typed (or Delete is chosen).
// Attempts at the question are not limited.
#include "core/focus/focus_node.h"
#include "core/shell/parental_gate.h"
#include "library/settings_dialogs.h"

#include <QColor>
#include <QPointer>

namespace vexo {

class StorageService;

// "This content is locked. Enter the code:" with Open and Cancel.
class ParentalCodeQuestion : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ParentalDialogs")
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    ParentalCodeQuestion(StorageService& storage, RootState* root = nullptr);
    QUrl view() const override;
    QString errorText() const { return m_errorText; }
    // Exactly the stored code (nothing trimmed) ends the question with yes;
    // anything else shows "dlg.wrongCode" and the question stays.
    Q_INVOKABLE void check(const QString& text);

signals:
    void errorTextChanged();

private:
    StorageService& m_storage;
    QString m_errorText;
};

class ParentalSettingsDialog : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ParentalDialogs")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool hadCode READ hadCode CONSTANT)
    // A code is stored now (false after Delete).
    Q_PROPERTY(bool codeStored READ codeStored NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    // Set by the view: the code field's editor has the focus during key
    // navigation (the dialog moves up for an on-screen keyboard).
    Q_PROPERTY(bool remoteTyping READ remoteTyping WRITE setRemoteTyping NOTIFY changed)
    // One "•" per typed character, "—" while nothing is typed.
    Q_PROPERTY(QString readout READ readout NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY changed)
    // Green while protection is on, red while off.
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    // Why the last Save or Delete did not store; empty otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(vexo::FocusNode* codeNode READ codeNode CONSTANT)
public:
    ParentalSettingsDialog(
        StorageService& storage, ParentalGate& gate, bool enabled, bool hadCode, RootState* root = nullptr);
    QUrl view() const override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool hadCode() const { return m_hadCode; }
    bool codeStored() const { return m_codeStored; }
    QString code() const { return m_code; }
    void setCode(const QString& text);
    bool remoteTyping() const { return m_remoteTyping; }
    void setRemoteTyping(bool on);
    QString readout() const;
    QString hintText() const;
    QString noteText() const;
    QString toggleText() const;
    QColor accent() const;
    QString errorText() const { return m_errorText; }
    FocusNode* codeNode() const { return m_codeNode; }

    // Stores the empty code at once (whether or not Save follows); the flag
    // stays as stored.
    Q_INVOKABLE void deleteCode();
    // Stores the flag, then the code: the typed code without the white space
    // around it; nothing typed keeps a stored code; protection off stores the
    // empty code. Then the gate's flag follows and the dialog ends with yes.
    Q_INVOKABLE void save();

signals:
    void changed();

private:
    void followEnabled();

    StorageService& m_storage;
    QPointer<ParentalGate> m_gate;
    bool m_enabled;
    bool m_hadCode;
    bool m_codeStored;
    bool m_remoteTyping = false;
    QString m_code;
    QString m_errorText;
    FocusNode* m_codeNode;
};

// The prompts of the adult gate, and the settings dialog's opening.
class ParentalDialogs : public ParentalPrompts {
    Q_OBJECT
public:
    // nullptr: the process instances.
    explicit ParentalDialogs(StorageService* storage = nullptr, ParentalGate* gate = nullptr,
        RootState* root = nullptr, QObject* parent = nullptr);

    QCoro::Task<bool> askParentalPin() override;
    QCoro::Task<bool> confirmAdult() override;
    // The "settings.parental" tile: with protection on and a code stored the
    // code is asked first; then the settings dialog. True when it saved.
    QCoro::Task<bool> openParentalControlDialog();

private:
    StorageService& storage() const;
    ParentalGate& gate() const;

    StorageService* m_storage;
    ParentalGate* m_gate;
    QPointer<RootState> m_root;
};

} // namespace vexo
