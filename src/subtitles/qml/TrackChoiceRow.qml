import QtQuick
import Vexo.Focus

// A row of the subtitle and audio sheets: radio mark, optional flag, label.
// The selected row is tinted and takes autofocus.
FocusTile {
    id: row
    property string label: ""
    property bool selected: false
    property string flag: ""
    readonly property color accent: "#00D4FF"

    width: parent ? parent.width : 400
    height: 48
    radius: 10
    autofocus: selected

    Rectangle {
        anchors.fill: parent
        radius: row.radius
        color: row.selected ? Qt.rgba(0, 0.83, 1, 0.12) : Qt.rgba(1, 1, 1, 0.03)
        border.width: row.selected ? 1.5 : 1
        border.color: row.selected ? Qt.rgba(0, 0.83, 1, 0.6) : Qt.rgba(1, 1, 1, 0.08)
    }
    Row {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: row.selected ? row.accent : "#6B7280"
            Rectangle {
                anchors.centerIn: parent
                width: 10
                height: 10
                radius: 5
                color: row.accent
                visible: row.selected
            }
        }
        Image {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.flag.length > 0
            source: row.flag
            width: 26
            height: 18
            fillMode: Image.PreserveAspectFit
        }
        Text {
            objectName: "trackLabel"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - 100
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
            color: row.selected ? "white" : "#B0B0C0"
            font.pixelSize: 16
            font.bold: row.selected
        }
    }
}
