import QtQuick
import Vexo.Focus
import Vexo.Library

// The settings page: the title and the grid of tiles (4, 3 or 2 columns by
// width). The home screen may hand in its own state as screenState;
// otherwise the page makes one over the process services.
FocusScope {
    id: page
    objectName: "settingsPage"

    property SettingsPageState screenState: SettingsPageState {}
    readonly property SettingsPageState st: screenState
    readonly property alias grid: grid
    property real padding: 32

    Focus.label: "settingsPage"

    PageHeader {
        id: header
        objectName: "settingsHeader"
        anchors.left: parent.left
        anchors.leftMargin: page.padding
        y: page.padding
        title: page.st.title
    }

    GridView {
        id: grid
        objectName: "settingsGrid"
        // The view is one spacing wider than the tiles' area (every cell
        // holds a tile and the spacing after it). The cells keep their
        // spacing at the right in either direction, so the wider margin
        // stays at the left: the tiles start one padding in from the start
        // side, under the title.
        readonly property int columns: page.st.columns(width - 16)
        readonly property real tileWidth: Math.floor(width / columns) - 16
        anchors.top: header.bottom
        anchors.topMargin: 20
        anchors.left: parent.left
        anchors.leftMargin: LayoutMirroring.enabled ? page.padding - 16 : page.padding
        anchors.right: parent.right
        anchors.rightMargin: LayoutMirroring.enabled ? page.padding : page.padding - 16
        anchors.bottom: parent.bottom
        cellWidth: Math.floor(width / columns)
        cellHeight: tileWidth / 1.25 + 16
        clip: true
        focus: true
        FocusView.enabled: true
        boundsBehavior: Flickable.StopAtBounds
        // A count, so a change of the tiles' looks keeps the tiles (and the
        // focus on one of them).
        model: page.st.entries.length
        delegate: SettingsTile {
            readonly property var entry: page.st.entries[index]
            objectName: "settingsTile" + index
            width: grid.tileWidth
            height: grid.tileWidth / 1.25
            focusNode: index === 0 ? page.st.firstNode : null
            autofocus: index === 0
            title: entry.title
            icon: entry.icon
            accent: entry.accent
            showBadge: entry.showBadge
            onTap: page.st.activate(index)
        }
    }
}
