import QtQuick
import Vexo.Focus

// A focusable frame around a tile: while it holds the focus (from a key or
// set by the program) a 3 px cyan border and a cyan glow fade in over
// 120 ms; the border keeps its width when it fades out, so the tile does
// not move. The activate keys and a tap run activated(); a tap does not
// move the focus. cornerRadius is the callers' value; the frame is always
// drawn with radius 22.
Item {
    id: root

    default property alias content: holder.data
    property real cornerRadius: 18
    property FocusNode focusNode: null
    property bool autofocus: false
    readonly property bool focused: cardState.focused
    readonly property FocusNode node: cardState.node
    readonly property real frameRadius: 22
    readonly property color frameColor: frame.border.color

    signal activated()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    FocusGlowState {
        id: cardState
        target: root
        focusNode: root.focusNode
        autofocus: root.autofocus
        onActivated: root.activated()
    }

    property real frameShown: focused ? 1 : 0
    Behavior on frameShown { NumberAnimation { duration: 120 } }

    Loader {
        anchors.fill: parent
        anchors.margins: -40
        active: root.frameShown > 0
        opacity: root.frameShown
        sourceComponent: GlowBox {
            margin: 40
            radius: root.frameRadius
            shadowColor: Qt.rgba(0, 212 / 255, 1, 0.5)
            shadowBlur: 18
            shadowSpread: 2
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        id: frame
        objectName: "focusCardFrame"
        anchors.fill: parent
        radius: root.frameRadius
        color: "transparent"
        border.width: 3
        border.color: FocusLook.withAlpha("#00D4FF", root.frameShown)
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: cardState.activate()
    }
}
