import QtQuick
import Vexo.Focus
import Vexo.Home

// A live channel: the logo (decoded at 400 px) in a 16:9 box with a "LIVE"
// badge, then the name and the quality badge. Focus glows red; the
// activate keys, a click or a tap run activated().
FocusGlow {
    id: root

    property var item: null
    property string quality: "HD"
    property real cardWidth: 300
    readonly property string logo: item && item.logoUrl ? item.logoUrl : ""
    readonly property bool showsLogo: art.status === ArtworkImage.Ready

    signal activated()

    width: cardWidth
    height: artBox.height + info.height
    glowColor: "#EF4444"
    radius: 14
    autofocus: false
    onActivate: root.activated()

    AccentCard {
        anchors.fill: parent
        padding: 0
        radius: 14
        highlighted: false
        clipContent: true

        Item {
            id: artBox
            objectName: "channelArtwork"
            width: root.width
            height: Math.round(root.width * 9 / 16)
            // Offsets inside the picture stay where they are in both directions.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true

            Rectangle {
                // The dark box behind the logo and the fallback, rounded on top.
                anchors.fill: parent
                radius: 14
                color: "#0D0D18"
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 14
                    color: parent.color
                }
            }
            ArtworkImage {
                id: art
                anchors.fill: parent
                anchors.margins: 10
                source: root.logo
                decodeWidth: 400
                contain: true
            }
            Column {
                objectName: "channelFallback"
                anchors.centerIn: parent
                visible: !root.showsLogo
                spacing: 4
                TileIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    name: "live_tv"
                    color: FocusLook.withAlpha("#00D4FF", 0.3)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, root.width - 24)
                    text: root.item && root.item.category ? root.item.category : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: FocusLook.withAlpha("#6B7280", 0.5)
                    font.pixelSize: 11
                }
            }
            Rectangle {
                objectName: "channelLiveBadge"
                x: 8
                y: 8
                width: liveRow.implicitWidth + 12
                height: 18
                radius: 4
                color: FocusLook.withAlpha("#EF4444", 0.9)
                GlowBox {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -18
                    margin: 18
                    radius: 4
                    shadowColor: Qt.rgba(0.937, 0.267, 0.267, 0.4)
                    shadowBlur: 8
                }
                Row {
                    id: liveRow
                    anchors.centerIn: parent
                    spacing: 4
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 6
                        height: 6
                        radius: 3
                        color: "white"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "LIVE"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }

        Item {
            id: info
            y: artBox.height
            width: root.width
            height: Math.max(name.implicitHeight, badge.height) + 20
            Row {
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Text {
                    id: name
                    objectName: "channelName"
                    width: parent.width - badge.width - parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.item && root.item.name ? root.item.name : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }
                Rectangle {
                    id: badge
                    objectName: "channelQuality"
                    anchors.verticalCenter: parent.verticalCenter
                    width: qualityText.implicitWidth + 12
                    height: 18
                    radius: 4
                    color: FocusLook.withAlpha("#3B82F6", 0.15)
                    border.width: 1
                    border.color: FocusLook.withAlpha("#3B82F6", 0.4)
                    Text {
                        id: qualityText
                        anchors.centerIn: parent
                        text: root.quality
                        textFormat: Text.PlainText
                        color: "#3B82F6"
                        font.pixelSize: 10
                        font.bold: true
                    }
                }
            }
        }
    }
}
