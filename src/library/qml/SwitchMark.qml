import QtQuick

// The look of an on/off switch; a click asks for the other value. It never
// takes focus (the row around it does).
Item {
    id: mark
    property bool checked: false
    property color onColor: "#10B981"
    signal toggled(bool value)
    width: 52
    height: 30

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: mark.checked ? Qt.rgba(mark.onColor.r, mark.onColor.g, mark.onColor.b, 0.5) : "#3A3A48"
        border.width: 1
        border.color: mark.checked ? mark.onColor : "#55556A"
    }
    Rectangle {
        width: 24
        height: 24
        radius: 12
        y: 3
        x: mark.checked === !mark.LayoutMirroring.enabled ? mark.width - width - 3 : 3
        color: mark.checked ? mark.onColor : "#C8C8D0"
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: mark.toggled(!mark.checked)
    }
}
