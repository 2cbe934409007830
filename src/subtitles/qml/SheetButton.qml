import QtQuick
import Vexo.Focus

// A button of the subtitle sheet: an icon and a text in its tone over a
// tint of it; full width unless given a width.
FocusTile {
    id: button
    property string icon: ""
    property string text: ""
    property color tone: "#00D4FF"
    property real fontSize: 15
    property bool centred: true
    radius: 10
    height: 44
    width: parent ? parent.width : 300

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.14)
        border.width: 1
        border.color: Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.45)
    }
    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: button.centred ? (parent.width - width) / 2 : 14
        spacing: 8
        Text {
            visible: button.icon.length > 0
            text: button.icon
            color: button.tone
            font.pixelSize: button.fontSize + 2
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: button.text
            textFormat: Text.PlainText
            color: button.tone
            font.pixelSize: button.fontSize
            font.weight: 600
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, button.width - 60)
            elide: Text.ElideRight
        }
    }
}
