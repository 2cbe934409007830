import QtQuick
import Vexo.Focus
import Vexo.Shell

// The amber link button that opens the portal, and the message under it.
Column {
    id: link
    property string siteText
    property string message
    signal open()
    spacing: 6

    FocusTile {
        id: tile
        objectName: "portalLink"
        anchors.horizontalCenter: parent.horizontalCenter
        radius: 12
        onTap: link.open()
        implicitWidth: content.implicitWidth + 28
        implicitHeight: content.implicitHeight + 18
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Qt.rgba(0.961, 0.620, 0.043, 0.10)
            border.width: 1
            border.color: Qt.rgba(0.961, 0.620, 0.043, 0.45)
        }
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            Icon {
                name: "open"
                color: "#F59E0B"
                size: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: link.siteText
                textFormat: Text.PlainText
                color: "#F59E0B"
                font.pixelSize: 16
                font.weight: Font.ExtraBold
                font.letterSpacing: 0.2
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Text {
        objectName: "portalLinkMessage"
        width: Math.max(tile.width, 260)
        anchors.horizontalCenter: parent.horizontalCenter
        visible: link.message.length > 0
        text: link.message
        textFormat: Text.PlainText
        color: "#10B981"
        font.pixelSize: 12
        lineHeight: 1.5
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
