import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Portal

// The notifications panel (NotificationsPanelState): the offered update in
// a green card whose "Update now" holds the first focus and opens the update
// dialog after the panel closes; otherwise "No new notifications".
TopBarPanel {
    id: panel
    objectName: "notificationsPanel"
    initialFocus: updateButton

    Rectangle {
        objectName: "updateCard"
        visible: panel.screenState !== null && panel.screenState.updateOffered
        width: parent.width
        height: visible ? card.implicitHeight + 32 : 0
        radius: 12
        color: Qt.rgba(0.06, 0.73, 0.51, 0.12)
        border.width: 1
        border.color: Qt.rgba(0.06, 0.73, 0.51, 0.45)
        Column {
            id: card
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10
            Row {
                spacing: 10
                width: parent.width
                PanelIcon { id: updIcon; name: "update"; color: "#10B981"; size: 22 }
                Text {
                    width: parent.width - updIcon.width - parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignLeft
                    text: Tr.tr("notif.updateTitle")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            Text {
                objectName: "updateBody"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: panel.screenState ? panel.screenState.updateBody : ""
                textFormat: Text.PlainText
                color: "#D1D5DB"
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
            FocusTile {
                id: updateButton
                objectName: "updateNowButton"
                property bool panelControl: true
                width: parent.width
                height: 46
                radius: 12
                onTap: panel.screenState.updateNow()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "#10B981"
                    border.width: updateButton.activeFocus ? 2 : 0
                    border.color: "white"
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    PanelIcon { name: "download"; color: "white"; size: 20; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("topbar.updateNow")
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
            }
        }
    }

    Row {
        objectName: "noNotifications"
        visible: panel.screenState !== null && !panel.screenState.updateOffered
        width: parent.width
        spacing: 10
        PanelIcon { id: offIcon; name: "bellOff"; color: "#9CA3AF"; size: 22 }
        Text {
            width: parent.width - offIcon.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignLeft
            text: Tr.tr("notif.none")
            textFormat: Text.PlainText
            color: "#9CA3AF"
            font.pixelSize: 14
        }
    }
}
