import QtQuick
import Vexo.Home

// The rail's clock: hours, a colon that dims in odd seconds, minutes and a
// moon, left to right in every language; the long date below unless compact.
Rectangle {
    id: clock
    objectName: "sidebarClock"
    property bool compact: false
    readonly property alias clockState: cs
    width: parent ? parent.width : 240
    height: column.implicitHeight + (compact ? 16 : 28)
    radius: 18
    color: Qt.rgba(0, 0.83, 1, 0.05)
    border.width: 1
    border.color: Qt.rgba(0, 0.83, 1, 0.12)

    SidebarClockState { id: cs }

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 4
        Row {
            objectName: "clockTime"
            anchors.horizontalCenter: parent.horizontalCenter
            // Hours stay on the left in right-to-left languages too.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            spacing: 2
            Text {
                objectName: "clockHours"
                text: cs.hours
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: clock.compact ? 26 : 42
                font.weight: Font.Light
            }
            Text {
                objectName: "clockColon"
                text: ":"
                textFormat: Text.PlainText
                color: "white"
                // Never quite opaque: an opacity that crosses 1 (or a new
                // colour, which makes a new text node) has the scene graph
                // rebuild and upload every batch of the window, each second.
                opacity: Math.min(cs.colonOpacity, 0.999)
                font.pixelSize: clock.compact ? 26 : 42
                font.weight: Font.Light
            }
            Text {
                objectName: "clockMinutes"
                text: cs.minutes
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: clock.compact ? 26 : 42
                font.weight: Font.Light
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 8
                text: "\u263E"
                textFormat: Text.PlainText
                color: "#00D4FF"
                font.pixelSize: clock.compact ? 16 : 22
            }
        }
        Text {
            objectName: "clockDate"
            visible: !clock.compact
            anchors.horizontalCenter: parent.horizontalCenter
            text: cs.date
            textFormat: Text.PlainText
            color: "#9CA3AF"
            font.pixelSize: 14
        }
    }
}
