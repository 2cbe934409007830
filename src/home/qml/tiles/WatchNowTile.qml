import QtQuick
import Vexo.Focus
import Vexo.Home

// One recently watched channel in the watch-now strip: the logo or a
// placeholder picture behind a dark gradient, a thumbnail, the badges, the
// name, the category subtitle and a play button. The pointer over the tile
// runs the hover value h to 1 over 220 ms (back when it leaves); keyboard
// focus shows only the FocusCard frame. activated(item, list, index).
FocusCard {
    id: root

    property var item: null
    property var list: null
    property int indexInList: -1
    property bool hovered: hover.hovered
    property real h: hovered ? 1 : 0
    Behavior on h { NumberAnimation { duration: 220 } }
    readonly property string logo: item && item.logoUrl ? item.logoUrl : ""

    signal tileActivated(var item, var list, int index)

    height: 88
    cornerRadius: 18
    onActivated: root.tileActivated(root.item, root.list, root.indexInList)

    HoverHandler { id: hover }

    Item {
        id: body
        width: root.width
        height: root.height
        scale: 1 + 0.015 * root.h

        // The glow: its two ends faded by h.
        GlowBox {
            anchors.fill: parent
            anchors.margins: -30
            margin: 30
            radius: 14
            shadowColor: Qt.rgba(0.961, 0.62, 0.043, 0.06)
            shadowBlur: 12
            shadowSpread: 1
            opacity: 1 - root.h
        }
        Loader {
            anchors.fill: parent
            anchors.margins: -46
            active: root.h > 0
            opacity: root.h
            sourceComponent: GlowBox {
                margin: 46
                radius: 14
                shadowColor: Qt.rgba(0.961, 0.62, 0.043, 0.2)
                shadowBlur: 20
                shadowSpread: 1
            }
        }

        Item {
            id: background
            anchors.fill: parent
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: "#0A0A12"
            }
            PlaceholderArt {
                id: placeholder
                visible: !wide.visible
                radius: 14
                item: root.item
            }
            ArtworkImage {
                id: wide
                anchors.fill: parent
                radius: 14
                source: root.logo
                decodeWidth: 400
                visible: status === ArtworkImage.Ready
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0) }
                    GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.88) }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "transparent"
            border.width: 1
            border.color: FocusLook.withAlpha("#F59E0B", 0.35 * root.h + 0.15)
        }

        Row {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 12

            Rectangle {
                id: thumb
                objectName: "watchNowThumb"
                width: 60
                height: 68
                radius: 10
                color: "#0A0A12"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.1)
                ArtworkImage {
                    id: thumbArt
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 9
                    source: root.logo
                    decodeWidth: 96
                    contain: true
                }
                ArtworkPlaceholder {
                    anchors.fill: parent
                    anchors.margins: 1
                    visible: thumbArt.status !== ArtworkImage.Ready
                    item: root.item
                    radius: 9
                }
            }

            Column {
                width: parent.width - thumb.width - play.width - 2 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                Row {
                    spacing: 5
                    Rectangle {
                        width: liveText.implicitWidth + 8
                        height: 13
                        radius: 3
                        color: FocusLook.withAlpha("#EF4444", 0.25)
                        border.width: 0.5
                        border.color: FocusLook.withAlpha("#EF4444", 0.5)
                        Text {
                            id: liveText
                            anchors.centerIn: parent
                            text: "LIVE"
                            textFormat: Text.PlainText
                            color: "#EF4444"
                            font.pixelSize: 8
                            font.bold: true
                            font.letterSpacing: 0.8
                        }
                    }
                    Rectangle {
                        width: hdText.implicitWidth + 8
                        height: 13
                        radius: 3
                        color: FocusLook.withAlpha("#F59E0B", 0.18)
                        Text {
                            id: hdText
                            anchors.centerIn: parent
                            text: "HD"
                            textFormat: Text.PlainText
                            color: "#F59E0B"
                            font.pixelSize: 8
                            font.bold: true
                        }
                    }
                }
                Item { width: 1; height: 6 }
                Text {
                    objectName: "watchNowName"
                    width: parent.width
                    text: root.item && root.item.name ? root.item.name : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.2
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                }
                Item { width: 1; height: 4 }
                Text {
                    objectName: "watchNowSubtitle"
                    width: parent.width
                    text: TileLogic.subtitle(root.item && root.item.category ? root.item.category : "")
                    textFormat: Text.PlainText
                    color: FocusLook.withAlpha("#00D4FF", 0.75)
                    font.pixelSize: 10
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    horizontalAlignment: Text.AlignLeft
                }
            }

            Item {
                id: play
                width: 36
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                Loader {
                    anchors.fill: parent
                    anchors.margins: -28
                    active: root.hovered
                    sourceComponent: GlowBox {
                        margin: 28
                        radius: 18
                        shadowColor: Qt.rgba(0, 0.831, 1, 0.3)
                        shadowBlur: 12
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    color: FocusLook.withAlpha("#00D4FF", root.hovered ? 0.25 : 0.1)
                    border.width: 1.2
                    border.color: FocusLook.withAlpha("#00D4FF", root.hovered ? 0.6 : 0.25)
                    Behavior on color { ColorAnimation { duration: 200 } }
                    Behavior on border.color { ColorAnimation { duration: 200 } }
                    TileIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        name: "play_arrow"
                        color: "#00D4FF"
                    }
                }
            }
        }
    }
}
