import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n
import Vexo.Shell

// The content error: the message and two buttons, "Retry" (the view's
// first entry) and "Playlists".
Item {
    id: view
    objectName: "errorView"
    property HomeScreenState homeState
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 900)
        spacing: 24
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 88
            height: 88
            radius: 44
            color: Qt.rgba(0.94, 0.27, 0.27, 0.15)
            border.color: "#EF4444"
            border.width: 2
            Text {
                anchors.centerIn: parent
                text: "!"
                textFormat: Text.PlainText
                color: "#EF4444"
                font.pixelSize: 48
                font.bold: true
            }
        }
        Text {
            objectName: "errorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.homeState.errorText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            HomeButton {
                objectName: "errorRetry"
                focusNode: view.homeState.firstContentNode
                glyph: "\u21BB"
                text: Tr.tr("common.retry")
                onTap: view.homeState.retry()
            }
            HomeButton {
                objectName: "errorPlaylists"
                glyph: "\u2630"
                text: Tr.tr("settings.playlists")
                onTap: view.homeState.selectSection(7)
            }
        }
    }
}
