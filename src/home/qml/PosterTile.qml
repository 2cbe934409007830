import QtQuick
import Vexo.Focus

// A poster with its title below: the place of the tiles' PosterCard.
FocusGlow {
    id: tile
    property string title
    property string logo
    property string kind
    radius: 14
    Rectangle {
        anchors.fill: parent
        radius: 14
        z: -1
        gradient: Gradient {
            GradientStop { position: 0; color: "#1B2238" }
            GradientStop { position: 1; color: "#0B0F1A" }
        }
    }
    ItemLogo {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 12
        width: parent.width - 24
        height: parent.height - 76
        source: tile.logo
    }
    Text {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        height: 48
        text: tile.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 15
        font.bold: true
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
