import QtQuick
import Vexo.Focus

// An on/off row: left and right set the value (mirrored right to left),
// a tap or an activate key toggles it. changed(value) asks for the new value.
Item {
    id: root

    default property alias content: tile.content
    property bool value: false
    property bool autofocus: false
    property real radius: 0
    property real padding: 0
    readonly property FocusNode node: tile.node

    signal changed(bool value)

    implicitWidth: tile.implicitWidth
    implicitHeight: tile.implicitHeight

    RemoteTapTargetState {
        id: tapState
        target: root
        value: root.value
        rightToLeft: root.LayoutMirroring.enabled
        onChangeRequested: (v) => root.changed(v)
    }

    FocusTile {
        id: tile
        anchors.fill: parent
        autofocus: root.autofocus
        radius: root.radius
        padding: root.padding
        onTap: tapState.toggle()
    }
}
