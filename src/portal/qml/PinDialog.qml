import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vexo.I18n

// The PIN of a locked playlist: its name, an obscured field focused on
// open, cancel and OK. Submitting or OK gives the text trimmed; cancel,
// escape or a tap outside give nothing.
Popup {
    id: dialog
    objectName: "pinDialog"
    property var playlistId
    property string playlistName
    signal accepted(var id, string pin)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    focus: true
    padding: 24
    width: 420
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        radius: 16
        color: "#141423"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    function ask(id, name) {
        playlistId = id
        playlistName = name
        field.text = ""
        open()
    }
    function finish() {
        const pin = field.text.trim()
        close()
        if (pin.length > 0)
            accepted(playlistId, pin)
    }
    onOpened: field.forceActiveFocus()

    contentItem: FocusScope {
        implicitHeight: column.implicitHeight
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true
        Column {
            id: column
            width: parent.width
            spacing: 14
            Text {
                text: Tr.tr("dev.unlockTitle")
                color: "white"
                font.pixelSize: 17
                font.bold: true
            }
            Text {
                width: parent.width
                text: dialog.playlistName
                textFormat: Text.PlainText
                color: "#F59E0B"
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Rectangle {
                width: parent.width
                height: 48
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.06)
                border.width: field.activeFocus ? 2 : 1
                border.color: field.activeFocus ? "#00D4FF" : Qt.rgba(1, 1, 1, 0.14)
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text.length === 0
                    text: Tr.tr("dev.pin")
                    color: "#6B7280"
                    font.pixelSize: 15
                }
                TextInput {
                    id: field
                    objectName: "pinField"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: TextInput.AlignVCenter
                    echoMode: TextInput.Password
                    passwordCharacter: "\u2022"
                    color: "white"
                    font.pixelSize: 17
                    selectByMouse: true
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    KeyNavigation.down: okButton
                    onAccepted: dialog.finish()
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                Button {
                    id: cancelButton
                    objectName: "pinCancel"
                    text: Tr.tr("common.cancel")
                    KeyNavigation.up: field
                    KeyNavigation.right: okButton
                    onClicked: dialog.close()
                    Keys.onReturnPressed: dialog.close()
                }
                Button {
                    id: okButton
                    objectName: "pinOk"
                    text: Tr.tr("common.ok")
                    font.bold: true
                    palette.buttonText: "#00D4FF"
                    KeyNavigation.up: field
                    KeyNavigation.left: cancelButton
                    onClicked: dialog.finish()
                    Keys.onReturnPressed: dialog.finish()
                }
            }
        }
    }
}
