import QtQuick
import QtQuick.Controls.Basic
import Vexo.Shell

// A progress indicator in the accent colour with a text below it.
Item {
    id: view
    objectName: "loadingView"
    property string text
    Column {
        anchors.centerIn: parent
        spacing: 20
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            palette.dark: Theme.primary
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
        }
    }
}
