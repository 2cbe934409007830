import QtQuick
import Vexo.Focus

// The common tappable surface: a click, a tap or an activate key runs tap();
// a long press runs longPress() when handled. Glows while focused during key
// navigation: the decoration fades between its two looks over 120 ms.
Item {
    id: root

    default property alias content: holder.data
    property FocusNode focusNode: null
    property bool autofocus: false
    property real radius: 0
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    readonly property FocusNode node: tileState.node
    readonly property alias tileState: tileState

    // 0 without the glow, 1 with it.
    property real glow: tileState.glowShown ? 1 : 0
    Behavior on glow {
        enabled: RemoteNavigation.tileGlowMs > 0
        NumberAnimation { duration: RemoteNavigation.tileGlowMs }
    }
    readonly property color fillColor: FocusLook.mix("transparent", FocusLook.withAlpha(FocusLook.accent, 0.18), glow)
    readonly property color borderColor: FocusLook.mix("transparent", FocusLook.accent, glow)
    readonly property real borderWidth: 2
    // The shadow while it shows (null otherwise), at this opacity.
    readonly property GlowBox shadow: shadowLoader.item
    readonly property real shadowOpacity: glow

    signal tap()
    signal longPress()

    implicitWidth: holder.childrenRect.width + leftPadding + rightPadding
    implicitHeight: holder.childrenRect.height + topPadding + bottomPadding

    FocusTileState {
        id: tileState
        target: root
        focusNode: root.focusNode
        autofocus: root.autofocus
        onTapped: root.tap()
        onLongPressed: root.longPress()
    }

    // The shadow of the glow, made while the glow shows (blurred once per
    // size for all tiles) and faded with it.
    Loader {
        id: shadowLoader
        anchors.fill: parent
        anchors.margins: -24
        active: root.glow > 0
        opacity: root.glow
        sourceComponent: GlowBox {
            margin: 24
            radius: root.radius + 2
            shadowColor: FocusLook.withAlpha(FocusLook.accent, 0.45)
            shadowBlur: 14
            shadowSpread: 1
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius + 2
        color: root.fillColor
        border.width: root.borderWidth
        border.color: root.borderColor
        visible: root.glow > 0
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        pressAndHoldInterval: RemoteNavigation.longPressMs
        onPressed: tileState.press()
        onClicked: tileState.tap()
        onPressAndHold: (mouse) => { mouse.accepted = tileState.longPress() }
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: root.leftPadding
        anchors.rightMargin: root.rightPadding
        anchors.topMargin: root.topPadding
        anchors.bottomMargin: root.bottomPadding
    }
}
