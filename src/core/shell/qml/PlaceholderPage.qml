import QtQuick
import Vexo.Shell

// The first page until the splash screen exists: it says what it is.
Item {
    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: RootState.title
            color: Theme.primary
            font.pixelSize: 56
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Start-up finished. The splash and home screens are not built yet."
            color: Theme.onSurface
            font.pixelSize: 24
        }
    }
}
