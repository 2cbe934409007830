import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The dashboard's recently watched channels: at most the first 4 items as
// WatchNowTiles under a "Watch Now" header, or the empty texts. A tile's
// activation reports (item, the shown list, its index in it).
AccentCard {
    id: root

    // A list model (ContentItemsModel) or a JS array of item objects.
    property var items: []
    readonly property int itemCount: items ? (items.count !== undefined ? items.count : items.length) : 0
    readonly property int shownCount: TileLogic.shownCount(itemCount)
    readonly property var shownList: {
        const out = []
        for (let i = 0; i < shownCount; ++i)
            out.push(itemAt(i))
        return out
    }

    signal itemActivated(var item, var list, int index)

    function itemAt(i) {
        if (!items)
            return null
        if (items.count !== undefined)
            return TileLogic.itemAt(items, i) // a list model: its roles as an object
        return items[i]
    }

    padding: 16
    accent: "#F59E0B"
    highlighted: true
    clipContent: true

    Column {
        width: root.width - 2 * root.padding
        height: root.height - 2 * root.padding
        spacing: 12

        Row {
            id: header
            width: parent.width
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 4
                height: 22
                radius: 2
                gradient: Gradient {
                    GradientStop { position: 0; color: "#EF4444" }
                    GradientStop { position: 1; color: "#F59E0B" }
                }
                GlowBox {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -16
                    margin: 16
                    radius: 2
                    shadowColor: Qt.rgba(0.937, 0.267, 0.267, 0.5)
                    shadowBlur: 6
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 4 - badge.width - 2 * parent.spacing
                text: Tr.tr("dash.watchNow")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 17
                font.bold: true
                font.letterSpacing: 0.5
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            LiveBadge {
                id: badge
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Item {
            width: parent.width
            height: parent.height - header.height - parent.spacing

            Column {
                objectName: "watchNowTiles"
                width: parent.width
                spacing: 10
                visible: root.shownCount > 0
                Repeater {
                    model: root.shownCount
                    WatchNowTile {
                        required property int index
                        width: parent.width
                        indexInList: index
                        item: root.shownList[index]
                        list: root.shownList
                        onTileActivated: (item, list, index) => root.itemActivated(item, list, index)
                    }
                }
            }

            Column {
                objectName: "watchNowEmpty"
                anchors.centerIn: parent
                visible: root.shownCount === 0
                spacing: 6
                TileIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 44
                    height: 44
                    name: "live_tv"
                    color: FocusLook.withAlpha("#6B7280", 0.25)
                }
                Text {
                    objectName: "watchNowNoChannels"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.tr("dash.noChannels")
                    textFormat: Text.PlainText
                    color: FocusLook.withAlpha("#6B7280", 0.5)
                    font.pixelSize: 13
                }
                Text {
                    objectName: "watchNowAddToStart"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Tr.tr("browse.addToStart")
                    textFormat: Text.PlainText
                    color: FocusLook.withAlpha("#6B7280", 0.35)
                    font.pixelSize: 11
                }
            }
        }
    }
}
