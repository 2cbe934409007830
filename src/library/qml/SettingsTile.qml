import QtQuick
import Vexo.Focus

// One settings tile: tinted and bordered with its accent, a round icon box
// (a red dot over its edge with the badge) and the title under it.
FocusTile {
    id: tile
    property string title: ""
    property string icon: ""
    property color accent: "#00D4FF"
    property bool showBadge: false
    radius: 18

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        // Opaque, so the focus glow around the tile does not show through.
        color: Qt.tint("#0B0B14", Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.08))
        border.width: 1
        border.color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.35)
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 12
        Item {
            width: 56
            height: 56
            anchors.horizontalCenter: parent.horizontalCenter
            Rectangle {
                anchors.fill: parent
                radius: 28
                color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.18)
            }
            SettingsIcon {
                anchors.centerIn: parent
                name: tile.icon
                color: tile.accent
                size: 28
            }
            Rectangle {
                objectName: "settingsBadge"
                visible: tile.showBadge
                width: 14
                height: 14
                radius: 7
                color: "#EF4444"
                border.width: 2
                border.color: "#020205"
                x: parent.width - width + 2
                y: -2
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }
    }
}
