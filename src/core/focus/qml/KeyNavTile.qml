import QtQuick
import Vexo.Focus

// A list or grid tile with a secondary control. Bind the secondary control
// (inside the tile) to secondaryNode: Focus.node: navTile.secondaryNode.
Item {
    id: root

    property bool endArrowEntersAction: false
    readonly property FocusNode secondaryNode: navState.secondaryNode

    signal menuKey()

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    KeyNavTileState {
        id: navState
        target: root
        rightToLeft: root.LayoutMirroring.enabled
        endArrowEntersAction: root.endArrowEntersAction
        onMenuKey: root.menuKey()
    }
}
