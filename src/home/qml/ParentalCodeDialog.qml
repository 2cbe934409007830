import QtQuick
import QtQuick.Controls
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The parental code asked before adult content opens.
Popup {
    id: dialog
    objectName: "parentalCode"
    property HomeScreenState homeState
    property bool wrong: false
    property bool granted: false
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: 560
    padding: 32
    closePolicy: Popup.CloseOnEscape
    function openDialog() {
        wrong = false
        granted = false
        field.text = ""
        open()
    }
    onOpened: field.navNode.requestFocus()
    onClosed: if (!granted) homeState.cancelParentalPin()
    function submit(code) {
        if (homeState.answerParentalPin(code)) {
            granted = true
            close()
        } else {
            wrong = true
            field.text = ""
        }
    }
    background: Rectangle {
        radius: 22
        color: "#12121F"
        border.color: "#EF4444"
        border.width: 1
    }
    contentItem: FocusScope {
        Focus.label: "parentalCodeDialog"
        // The overlay does not inherit the window's mirroring.
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true
        implicitHeight: col.implicitHeight
        focus: true
        Column {
            id: col
            width: parent.width
            spacing: 20
            Text {
                text: Tr.tr("dlg.locked")
                textFormat: Text.PlainText
                color: "#EF4444"
                font.pixelSize: 28
                font.bold: true
            }
            TvTextField {
                id: field
                objectName: "parentalCodeField"
                width: parent.width
                obscureText: true
                placeholderText: Tr.tr("dlg.code")
                fillColor: Qt.rgba(1, 1, 1, 0.06)
                onSubmitted: (t) => dialog.submit(t)
            }
            Text {
                visible: dialog.wrong
                text: Tr.tr("dlg.wrongCode")
                textFormat: Text.PlainText
                color: "#EF4444"
                font.pixelSize: 18
            }
            Row {
                spacing: 20
                HomeButton {
                    text: Tr.tr("common.cancel")
                    onTap: dialog.close()
                }
                HomeButton {
                    objectName: "parentalCodeOk"
                    text: Tr.tr("common.ok")
                    onTap: dialog.submit(field.text)
                }
            }
        }
    }
}
