import QtQuick
import Vexo.Focus

// The common tappable surface: a click, a tap or an activate key runs tap();
// a long press runs longPress() when handled. Glows while focused during key
// navigation.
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

    GlowBox {
        anchors.fill: parent
        anchors.margins: -margin
        margin: 24
        radius: root.radius + 2
        fillColor: tileState.fillColor
        borderColor: tileState.borderColor
        borderWidth: tileState.borderWidth
        shadowColor: tileState.shadowColor
        shadowBlur: tileState.shadowBlur
        shadowSpread: tileState.shadowSpread
        visible: tileState.glow > 0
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
