#pragma once
// The subtitle style dialog: text size, colour, the dark box and the lift,
// edited on a copy and stored together by Save. Values outside their ranges
// are brought into range when the dialog reads them.
#include "core/focus/focus_node.h"
#include "library/settings_dialogs.h"

#include <QColor>
#include <QList>
#include <QVariantList>

namespace vexo {

class StorageService;

class SubtitleStyleDialogState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(double size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(int colourIndex READ colourIndex WRITE setColourIndex NOTIFY changed)
    Q_PROPERTY(bool darkBox READ darkBox WRITE setDarkBox NOTIFY changed)
    Q_PROPERTY(int lift READ lift NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    Q_PROPERTY(QVariantList palette READ palette CONSTANT)
    Q_PROPERTY(QColor previewColour READ previewColour NOTIFY changed)
    Q_PROPERTY(QColor previewBox READ previewBox NOTIFY changed)
    Q_PROPERTY(double previewPixelSize READ previewPixelSize NOTIFY changed)
    Q_PROPERTY(double sizeMin READ sizeMin CONSTANT)
    Q_PROPERTY(double sizeMax READ sizeMax CONSTANT)
    Q_PROPERTY(double sizeStep READ sizeStep CONSTANT)
    Q_PROPERTY(int liftMax READ liftMax CONSTANT)
    // Why the last save did not go through; empty otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
public:
    // Reads the four stored values (the store must be initialised).
    explicit SubtitleStyleDialogState(StorageService& storage, RootState* root = nullptr);
    QUrl view() const override;

    double size() const { return m_size; }
    // Held to 16..60 on the slider's steps of 2.
    void setSize(double size);
    int colourIndex() const { return m_colourIndex; }
    void setColourIndex(int index);
    bool darkBox() const { return m_darkBox; }
    void setDarkBox(bool on);
    int lift() const { return m_lift; }
    QString sizeText() const;
    QVariantList palette() const;
    QColor previewColour() const;
    // Opaque black with the box, black at two thirds without.
    QColor previewBox() const;
    double previewPixelSize() const { return m_size / 2; }
    double sizeMin() const;
    double sizeMax() const;
    double sizeStep() const { return 2; }
    int liftMax() const;

    // The colour choices' focus nodes, "subColour0" to "subColour5".
    Q_INVOKABLE vexo::FocusNode* colourNode(int index) const;
    // The down arrow on the slider: focus to the chosen colour.
    Q_INVOKABLE void focusChosenColour();
    Q_INVOKABLE void raiseLift();
    Q_INVOKABLE void lowerLift();
    // Stores size, colour, box and lift, in that order, and ends with yes.
    Q_INVOKABLE void save();

    QString errorText() const { return m_errorText; }

signals:
    void changed();

private:
    StorageService& m_storage;
    double m_size;
    int m_colourIndex;
    bool m_darkBox;
    int m_lift;
    QString m_errorText;
    QList<FocusNode*> m_colourNodes;
};

} // namespace vexo
