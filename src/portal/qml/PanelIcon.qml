import QtQuick
import Vexo.Shell

// The top-bar panels' line icons on a 24 × 24 grid, scaled to `size`:
// "person", "bell", "bellOff", "mail", "mailRead", "info", "verified",
// "download", "update", and the shared icons of Icon ("error", "hourglass",
// "copy", "check", ...).
Item {
    id: icon
    property string name
    property color color: "white"
    property real size: 24
    width: size
    height: size

    readonly property var ownNames: ["person", "bell", "bellOff", "mail", "mailRead", "info", "verified",
        "download", "update"]
    readonly property bool own: ownNames.indexOf(name) >= 0

    Icon {
        anchors.fill: parent
        visible: !icon.own
        name: icon.own ? "" : icon.name
        color: icon.color
        size: icon.size
    }

    Canvas {
        id: canvas
        anchors.fill: parent
        visible: icon.own
        antialiasing: true
        Connections {
            target: icon
            function onNameChanged() { canvas.requestPaint() }
            function onColorChanged() { canvas.requestPaint() }
            function onSizeChanged() { canvas.requestPaint() }
        }
        onPaint: {
            const c = getContext("2d")
            c.reset()
            if (!icon.own)
                return
            c.scale(width / 24, height / 24)
            c.strokeStyle = icon.color
            c.fillStyle = icon.color
            c.lineWidth = 2
            c.lineCap = "round"
            c.lineJoin = "round"
            const circle = (x, y, r) => { c.beginPath(); c.arc(x, y, r, 0, 2 * Math.PI); c.stroke() }
            const dot = (x, y, r) => { c.beginPath(); c.arc(x, y, r, 0, 2 * Math.PI); c.fill() }
            const line = (pts) => {
                c.beginPath(); c.moveTo(pts[0], pts[1])
                for (let i = 2; i < pts.length; i += 2) c.lineTo(pts[i], pts[i + 1])
                c.stroke()
            }
            const bell = () => {
                c.beginPath()
                c.moveTo(5, 17); c.lineTo(19, 17)
                c.moveTo(6.5, 17); c.lineTo(6.5, 11)
                c.arc(12, 11, 5.5, Math.PI, 0)
                c.lineTo(17.5, 17)
                c.stroke()
                line([10, 20, 14, 20])
            }
            switch (icon.name) {
            case "person":
                circle(12, 8, 4)
                c.beginPath(); c.arc(12, 21, 8, Math.PI, 2 * Math.PI); c.stroke()
                break
            case "bell":
                bell(); break
            case "bellOff":
                bell(); line([4, 4, 20, 20]); break
            case "mail":
                c.strokeRect(3, 6, 18, 12); line([3, 6, 12, 13, 21, 6]); break
            case "mailRead":
                line([3, 10, 3, 20, 21, 20, 21, 10, 12, 4, 3, 10]); line([3, 10, 12, 15, 21, 10]); break
            case "info":
                circle(12, 12, 9); line([12, 11, 12, 16.5]); dot(12, 7.8, 1.2); break
            case "verified":
                line([12, 2.5, 20, 5.5, 20, 11, 12, 21.5, 4, 11, 4, 5.5, 12, 2.5]); line([8.5, 12, 11, 14.5, 15.5, 9.5]); break
            case "download":
                line([12, 4, 12, 15]); line([7, 10.5, 12, 15.5, 17, 10.5]); line([5, 20, 19, 20]); break
            case "update":
                c.strokeRect(6, 2.5, 12, 19); line([12, 7, 12, 14]); line([9, 11.5, 12, 14.5, 15, 11.5]); dot(12, 18.5, 0.9); break
            }
        }
    }
}
