import QtQuick

// A small rounded label.
Rectangle {
    id: chip
    property string text
    property color tint: "#00D4FF"
    property int pixelSize: 14
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.5)
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        color: chip.tint
        font.pixelSize: chip.pixelSize
        font.bold: true
    }
}
