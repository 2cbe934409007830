import QtQuick
import Vexo.Catalogue

// A coloured tile with the group code, for codes without a flag image.
Rectangle {
    id: root
    property string code
    readonly property color tint: CountryBadges.codeTileColor(code)

    implicitWidth: 48
    implicitHeight: 48 * 0.65
    radius: 6
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
    border.width: 1
    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.50)

    Text {
        anchors.centerIn: parent
        text: root.code.toUpperCase()
        textFormat: Text.PlainText
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.90)
        font.pixelSize: 12
        font.bold: true
    }
}
