import QtQuick
import Vexo.Player
import Vexo.Subtitles

// The on-video subtitles over the whole picture area: centred between 16 px
// insets, scaled with the area (never above the chosen size), the box's
// bottom 28 px plus the lift above the area's bottom; clipped.
Item {
    id: layer
    property PlayerScreenState screenState: null
    clip: true

    SubtitleOverlayState {
        id: overlay
        screenState: layer.screenState
        areaWidth: layer.width
        areaHeight: layer.height
    }

    Rectangle {
        id: box
        objectName: "subtitleBox"
        visible: overlay.text.length > 0
        readonly property real available: layer.width - 32
        width: Math.min(line.implicitWidth + 36, available)
        height: line.height + 12
        x: 16 + (available - width) / 2
        y: layer.height - overlay.boxBottom - height
        color: overlay.boxColour
        SubtitleText {
            id: line
            x: 18
            y: 6
            maxWidth: box.available - 36
            text: overlay.text
            pixelSize: overlay.pixelSize
            colour: overlay.textColour
            outline: overlay.outline
        }
    }
}
