import QtQuick
import Vexo.Shell

// Lays its children out on a virtual canvas 1200 to 1920 wide and scales the
// canvas to fill the shell. Steps aside (no scaling) while the player shows
// video, and for a shell without a usable size. Pointer input reaches the
// children in canvas coordinates through the item transform.
Item {
    id: shell

    default property alias content: canvas.data
    // Publish the canvas size as Shell.width / Shell.height (the root shell).
    property bool publishSize: true
    readonly property real virtualWidth: canvas.width
    readonly property real virtualHeight: canvas.height
    readonly property alias layout: layout

    ShellLayout {
        id: layout
        windowWidth: shell.width
        windowHeight: shell.height
        marginPercent: Shell.screenMarginPercent
        videoMode: Shell.videoModeActive
        publishToShell: shell.publishSize
    }

    // The margin area.
    Rectangle {
        anchors.fill: parent
        color: Theme.background
        visible: layout.scaled
    }

    Item {
        id: canvas
        x: layout.canvasX
        y: layout.canvasY
        width: layout.canvasWidth
        height: layout.canvasHeight
        scale: layout.canvasScale
        transformOrigin: Item.TopLeft
    }
}
