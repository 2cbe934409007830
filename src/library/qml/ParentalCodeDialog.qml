import QtQuick
import Vexo.Focus
import Vexo.I18n

// The code question: the field has the first focus; Open or the field's
// submit checks the code; a wrong code shows under the field.
ModalDialog {
    id: dialog
    objectName: "parentalCodeDialog"
    title: Tr.tr("settings.parental")
    titleIcon: "lockClosed"
    accent: "#10B981"
    panelWidth: 520

    Text {
        horizontalAlignment: Text.AlignLeft
        width: parent.width
        text: Tr.tr("dlg.locked")
        textFormat: Text.PlainText
        color: "#D0D0DA"
        font.pixelSize: 17
        wrapMode: Text.Wrap
    }
    TvTextField {
        id: field
        objectName: "parentalCodeField"
        width: parent.width
        autofocus: true
        obscureText: true
        placeholderText: Tr.tr("dlg.code")
        fillColor: "#10FFFFFF"
        font.pixelSize: 22
        // Spacing for the digits, none for the placeholder word right to left:
        // spacing would pull its joined letters apart.
        font.letterSpacing: Tr.rtl && text.length === 0 ? 0 : 6
        enterKeyType: Qt.EnterKeyDone
        onSubmitted: (text) => dialog.screenState.check(text)
    }
    Text {
        horizontalAlignment: Text.AlignLeft
        objectName: "parentalCodeError"
        visible: text !== ""
        width: parent.width
        text: dialog.screenState ? dialog.screenState.errorText : ""
        textFormat: Text.PlainText
        color: "#EF4444"
        font.pixelSize: 16
    }

    actions: [
        DialogButton {
            objectName: "parentalCodeCancel"
            text: Tr.tr("common.cancel")
            color: "#9CA3AF"
            onTap: dialog.screenState.dismiss()
        },
        DialogButton {
            objectName: "parentalCodeOpen"
            text: Tr.tr("dlg.open")
            color: "#10B981"
            onTap: dialog.screenState.check(field.text)
        }
    ]
}
