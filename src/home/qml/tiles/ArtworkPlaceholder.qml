import QtQuick
import Vexo.Home

// The thumbnail of an item without artwork: a diagonal gradient of one of
// four colour pairs picked by the name's stable hash, and the name's first
// character (a whole grapheme) in upper case, or "?".
Item {
    id: root

    property var item: null
    readonly property string name: item && item.name ? item.name : ""
    readonly property int palette: TileLogic.artworkPalette(name)
    readonly property string letter: TileLogic.letter(name)
    readonly property var pairs: [["#1A3A5F", "#0D1F33"], ["#3D1A5F", "#1F0D33"],
                                  ["#5F3A1A", "#331F0D"], ["#1A5F3A", "#0D331F"]]

    property real radius: 0

    DiagonalGradient {
        anchors.fill: parent
        radius: root.radius
        from: root.pairs[root.palette][0]
        to: root.pairs[root.palette][1]
    }
    Text {
        objectName: "placeholderLetter"
        anchors.centerIn: parent
        text: root.letter
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 20
        font.bold: true
    }
}
