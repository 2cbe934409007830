import QtQuick
import Vexo.Focus
import Vexo.Shell

// A focusable text button of the home views, with an optional glyph before
// the text.
FocusTile {
    id: button
    property string text
    property string glyph: ""
    property color accent: Theme.primary
    radius: 14
    implicitWidth: Math.max(180, row.implicitWidth + 48)
    implicitHeight: 56

    Rectangle {
        anchors.fill: parent
        radius: button.radius
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: Qt.rgba(button.accent.r, button.accent.g, button.accent.b, 0.4)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Text {
            visible: button.glyph !== ""
            text: button.glyph
            textFormat: Text.PlainText
            color: button.accent
            font.pixelSize: 22
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: button.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
