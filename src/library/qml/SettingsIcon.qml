import QtQuick

// The settings screens' icons by name, drawn in one colour. The locks are
// drawn shapes; the others are characters of the common fonts.
Item {
    id: icon
    property string name: ""
    property color color: "white"
    property real size: 28
    width: size
    height: size

    readonly property bool isLock: name === "lockClosed" || name === "lockOpen"
    readonly property var glyphs: ({
        "playlists": "\u2630",
        "hide": "\u2298",
        "account": "\u263A",
        "theme": "\u25D0",
        "motion": "\u224B",
        "language": "A\u0410",
        "clearProgress": "\u27F2",
        "clearRecent": "\u232B",
        "subtitles": "CC",
        "update": "\u21E9",
        "about": "i",
        "eye": "\u25C9",
        "eyeOff": "\u2298",
        "search": "\u2315",
        "delete": "\u2715"
    })

    Text {
        visible: !icon.isLock
        anchors.centerIn: parent
        text: icon.glyphs[icon.name] !== undefined ? icon.glyphs[icon.name] : ""
        color: icon.color
        font.pixelSize: icon.name === "subtitles" || icon.name === "language" ? icon.size * 0.62 : icon.size
        font.bold: icon.name === "subtitles" || icon.name === "about" || icon.name === "language"
    }

    // A padlock: the shackle (raised and turned aside when open) over the body.
    Item {
        visible: icon.isLock
        anchors.fill: parent
        Rectangle {
            width: icon.size * 0.5
            height: icon.size * 0.56
            radius: width / 2
            color: "transparent"
            border.width: Math.max(2, icon.size * 0.1)
            border.color: icon.color
            x: (icon.size - width) / 2 + (icon.name === "lockOpen" ? icon.size * 0.2 : 0)
            y: icon.name === "lockOpen" ? -icon.size * 0.08 : icon.size * 0.04
        }
        Rectangle {
            width: icon.size * 0.74
            height: icon.size * 0.5
            radius: icon.size * 0.08
            x: (icon.size - width) / 2
            y: icon.size * 0.44
            color: icon.color
            Rectangle {
                width: parent.width * 0.14
                height: parent.height * 0.4
                radius: width / 2
                anchors.centerIn: parent
                color: "#15151F"
            }
        }
    }
}
