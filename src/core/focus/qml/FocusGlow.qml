import QtQuick
import Vexo.Focus

// A card in an animated glow box; a click or an activate key runs activate().
// The glow follows focus only: its controller runs linearly toward 1 on
// focus and back toward 0 on blur, taking the part of 300 ms that is left,
// and the look follows t, the controller eased with (0, 0, 0.58, 1).
Item {
    id: root

    default property alias content: holder.data
    property color glowColor: "#00D4FF"
    property FocusNode focusNode: null
    property real radius: 0
    property bool autofocus: false
    readonly property FocusNode node: glowState.node
    readonly property alias glowState: glowState

    // The controller, 0..1, and the eased value.
    property real progress: 0
    readonly property real t: FocusLook.easeOut(progress)
    readonly property color fillColor: FocusLook.withAlpha(glowColor, 0.18 * t)
    readonly property color borderColor: FocusLook.withAlpha(glowColor, 0.7 * t + 0.3)
    readonly property real borderWidth: 2 * t + 1
    // The shadow while it shows (null otherwise), at this opacity.
    readonly property GlowBox shadow: shadowLoader.item
    readonly property real shadowOpacity: t

    signal activate()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Behavior on progress {
        enabled: RemoteNavigation.cardGlowMs > 0
        NumberAnimation { id: controller }
    }
    function runController() {
        const target = glowState.focused ? 1 : 0
        controller.duration = Math.round(RemoteNavigation.cardGlowMs * Math.abs(target - progress))
        progress = target
    }

    FocusGlowState {
        id: glowState
        target: root
        focusNode: root.focusNode
        autofocus: root.autofocus
        onActivated: root.activate()
        onFocusedChanged: root.runController()
    }

    // The shadow at full focus, made while t > 0 (blurred once per size)
    // and faded by t.
    Loader {
        id: shadowLoader
        anchors.fill: parent
        anchors.margins: -32
        active: root.t > 0
        opacity: root.t
        sourceComponent: GlowBox {
            margin: 32
            radius: root.radius
            shadowColor: FocusLook.withAlpha(root.glowColor, 0.45)
            shadowBlur: 24
            shadowSpread: 4
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fillColor
        border.width: root.borderWidth
        border.color: root.borderColor
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: glowState.press()
        onClicked: glowState.activate()
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
