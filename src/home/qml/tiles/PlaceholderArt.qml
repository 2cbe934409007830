import QtQuick
import Vexo.Home

// The picture of an item without artwork, filling its parent.
PlaceholderCanvas {
    property var item: null
    anchors.fill: parent
    name: item && item.name ? item.name : ""
}
