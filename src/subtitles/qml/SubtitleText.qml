import QtQuick

// A subtitle line in the subtitle style: weight 600, line height 1.3, and,
// with `outline`, four black copies offset by 1.5 px and a soft dark halo
// behind them. Always plain text: cue lines are outside input.
Item {
    id: root
    property string text: ""
    property real pixelSize: 36
    property color colour: "white"
    property bool outline: true
    property real maxWidth: 10000

    implicitWidth: main.implicitWidth
    implicitHeight: main.implicitHeight
    width: Math.min(implicitWidth, maxWidth)
    height: main.height

    component Line: Text {
        width: root.width
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        lineHeight: 1.3
        font.pixelSize: root.pixelSize
        font.weight: 600
        font.letterSpacing: 0
    }

    // The soft halo (blur 6 at 80 %), approximated by faint copies around the text.
    Repeater {
        model: root.outline ? 8 : 0
        Line {
            required property int index
            x: 3 * Math.cos(index * Math.PI / 4)
            y: 3 * Math.sin(index * Math.PI / 4)
            color: "black"
            opacity: 0.16
        }
    }
    // The outline.
    Repeater {
        model: root.outline ? [[-1.5, -1.5], [1.5, -1.5], [-1.5, 1.5], [1.5, 1.5]] : []
        Line {
            required property var modelData
            x: modelData[0]
            y: modelData[1]
            color: "black"
        }
    }
    Line {
        id: main
        objectName: "subtitleLine"
        width: root.width
        color: root.colour
    }
}
