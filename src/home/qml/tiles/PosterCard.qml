import QtQuick
import Vexo.Focus
import Vexo.Home

// A film, series or search result: the picture (decoded at 320 px) filling
// the width and the height left by the name and category below it. Focus
// glows violet; the activate keys, a click or a tap run activated().
// Without cardWidth the card takes the size its parent gives it.
FocusGlow {
    id: root

    property var item: null
    property real cardWidth: -1
    readonly property string logo: item && item.logoUrl ? item.logoUrl : ""
    readonly property bool showsLogo: art.status === ArtworkImage.Ready

    signal activated()

    width: cardWidth > 0 ? cardWidth : (parent ? parent.width : 160)
    height: parent ? parent.height : 240
    glowColor: "#8B5CF6"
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
            objectName: "posterArtwork"
            width: root.width
            height: Math.max(0, root.height - texts.height)
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: "#0D0D18"
                visible: !root.showsLogo
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 14
                    color: parent.color
                }
                TileIcon {
                    objectName: "posterFallback"
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    name: root.item && root.item.type === "movie" ? "movie" : "tv"
                    color: FocusLook.withAlpha("#8B5CF6", 0.3)
                }
            }
            ArtworkImage {
                id: art
                anchors.fill: parent
                source: root.logo
                decodeWidth: 320
                radius: 14
                topCornersOnly: true
            }
        }

        Column {
            id: texts
            y: artBox.height
            width: root.width
            topPadding: 8
            bottomPadding: 10
            leftPadding: 10
            rightPadding: 10
            spacing: 2
            Text {
                objectName: "posterName"
                width: parent.width - 20
                text: root.item && root.item.name ? root.item.name : ""
                textFormat: Text.PlainText
                color: "white"
                font.pointSize: 12.5 * 0.75 // 12.5 px at 96 dpi
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            Text {
                width: parent.width - 20
                text: root.item && root.item.category ? root.item.category : ""
                textFormat: Text.PlainText
                color: FocusLook.withAlpha("#6B7280", 0.8)
                font.pointSize: 10.5 * 0.75 // 10.5 px at 96 dpi
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }
    }
}
