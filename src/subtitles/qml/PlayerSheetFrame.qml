import QtQuick
import Vexo.Focus
import Vexo.I18n

// The frame of the player's sheets: a modal bottom sheet over the playing
// video (a tap above it closes it), background 0xFF0A0A12, top corners
// rounded 18, content at most 85 % of the height, scrolling, padded 20 / 16
// / 28. The sheet state's node takes the keys of every control inside.
// After the first frame, when nothing inside has focus, the first control
// takes it.
FocusScope {
    id: frame
    property QtObject sheet: null
    default property alias content: body.data
    // Shown above the scrolling body (the message line).
    property alias banner: bannerHolder.data
    readonly property alias flickable: flick

    anchors.fill: parent
    Focus.node: sheet ? sheet.sheetNode : null
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: "#66000000"
        MouseArea {
            anchors.fill: parent
            onClicked: if (frame.sheet) frame.sheet.dismiss()
        }
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        width: Math.min(parent.width, 900)
        height: Math.min(column.implicitHeight, parent.height * 0.85)
        color: "#FF0A0A12"
        radius: 18
        // Only the top corners are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
        MouseArea { anchors.fill: parent }

        Column {
            id: column
            width: parent.width
            Item {
                id: bannerHolder
                width: parent.width
                height: childrenRect.height > 0 ? childrenRect.y + childrenRect.height : 0
            }
            Flickable {
                id: flick
                width: parent.width
                height: Math.min(body.implicitHeight + 44, frame.height * 0.85 - bannerHolder.height)
                implicitHeight: body.implicitHeight + 44
                contentHeight: body.implicitHeight + 44
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: body
                    x: 20
                    y: 16
                    width: flick.width - 40
                    spacing: 8
                }
            }
        }
    }

    Timer {
        interval: 0
        running: true
        onTriggered: if (frame.sheet && !frame.activeFocus && frame.sheet.sheetNode) frame.sheet.sheetNode.requestFocus()
    }
}
