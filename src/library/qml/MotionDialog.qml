import QtQuick
import Vexo.Focus
import Vexo.I18n

// The motion choice: three rows with a radio mark, the current one selected
// (and focused first); Cancel.
ModalDialog {
    id: dialog
    objectName: "motionDialog"
    title: Tr.tr("settings.motion")
    titleIcon: "motion"
    panelWidth: 620

    Repeater {
        model: dialog.screenState ? dialog.screenState.rows : []
        FocusTile {
            objectName: "motionRow_" + modelData.value
            width: dialog.panel.width - 48
            height: rowText.implicitHeight + 24
            radius: 12
            autofocus: modelData.selected
            onTap: dialog.screenState.choose(index)
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: modelData.selected ? "#1A00D4FF" : "#0DFFFFFF"
                border.width: 1
                border.color: modelData.selected ? "#8000D4FF" : "#22FFFFFF"
            }
            Rectangle {
                id: radio
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 22
                height: 22
                radius: 11
                color: "transparent"
                border.width: 2
                border.color: modelData.selected ? "#00D4FF" : "#9CA3AF"
                Rectangle {
                    visible: modelData.selected
                    anchors.centerIn: parent
                    width: 10
                    height: 10
                    radius: 5
                    color: "#00D4FF"
                }
            }
            Column {
                id: rowText
                anchors.left: radio.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    text: modelData.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    text: modelData.hint
                    textFormat: Text.PlainText
                    color: "#9CA3AF"
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    actions: [
        DialogButton {
            objectName: "motionCancel"
            text: Tr.tr("common.cancel")
            color: "#9CA3AF"
            onTap: dialog.screenState.dismiss()
        }
    ]
}
