import QtQuick

// The first page until the splash screen exists.
Item {
    Text {
        anchors.centerIn: parent
        text: "VEXO Player Pro"
        color: "white"
        font.pixelSize: 48
    }
}
