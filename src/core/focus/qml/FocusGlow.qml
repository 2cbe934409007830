import QtQuick
import Vexo.Focus

// A card in an animated glow box; a click or an activate key runs activate().
Item {
    id: root

    default property alias content: holder.data
    property color glowColor: "#00D4FF"
    property FocusNode focusNode: null
    property real radius: 0
    property bool autofocus: false
    readonly property FocusNode node: glowState.node
    readonly property alias glowState: glowState

    signal activate()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    FocusGlowState {
        id: glowState
        target: root
        focusNode: root.focusNode
        autofocus: root.autofocus
        glowColor: root.glowColor
        onActivated: root.activate()
    }

    GlowBox {
        anchors.fill: parent
        anchors.margins: -margin
        margin: 32
        radius: root.radius
        fillColor: glowState.fillColor
        borderColor: glowState.borderColor
        borderWidth: glowState.borderWidth
        shadowColor: glowState.shadowColor
        shadowBlur: glowState.shadowBlur
        shadowSpread: glowState.shadowSpread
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
