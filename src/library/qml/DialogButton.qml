import QtQuick
import Vexo.Focus

// A focusable text button of the dialogs, tinted with its colour.
FocusTile {
    id: button
    property string text: ""
    property color color: "#00D4FF"
    radius: 10
    width: Math.max(120, label.implicitWidth + 40)
    height: 48

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: Qt.rgba(button.color.r, button.color.g, button.color.b, 0.14)
        border.width: 1
        border.color: Qt.rgba(button.color.r, button.color.g, button.color.b, 0.6)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        color: button.color
        font.pixelSize: 18
        font.bold: true
    }
}
