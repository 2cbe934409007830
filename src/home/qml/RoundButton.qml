import QtQuick
import Vexo.Focus

// A 48 px round button of the top bar with an optional red badge.
FocusGlow {
    id: button
    property string glyph
    property int count: 0
    property color accent: "#00D4FF"
    width: 48
    height: 48
    radius: 24
    glowColor: accent
    Rectangle {
        anchors.fill: parent
        z: -1
        radius: 24
        color: "#11131F"
        border.width: 1
        border.color: Qt.rgba(button.accent.r, button.accent.g, button.accent.b, 0.35)
    }
    Text {
        anchors.centerIn: parent
        text: button.glyph
        textFormat: Text.PlainText
        color: "#D1D5DB"
        font.pixelSize: 20
    }
    Rectangle {
        objectName: "badge"
        visible: button.count > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: -4
        anchors.topMargin: -4
        width: Math.max(20, badgeText.implicitWidth + 8)
        height: 20
        radius: 10
        color: "#EF4444"
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: button.count
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
            font.bold: true
        }
    }
}
