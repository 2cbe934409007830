import QtQuick
import Vexo.Catalogue

// The genre chip of a category row.
Rectangle {
    id: root
    property string genre: "General"
    readonly property color tint: CountryBadges.genreColor(genre)

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: 4
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.40)

    Text {
        id: text
        anchors.centerIn: parent
        text: root.genre
        textFormat: Text.PlainText
        color: root.tint
        font.pixelSize: 10
        font.weight: Font.DemiBold
    }
}
