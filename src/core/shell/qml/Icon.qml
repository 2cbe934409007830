import QtQuick

// A small line icon drawn on a 24 × 24 grid, scaled to `size`: "error",
// "warning", "hourglass", "shield", "check", "copy", "open", "sync",
// "refresh", "qr", "brokenLink", "lock". Unknown names draw nothing.
Canvas {
    id: icon
    property string name
    property color color: "white"
    property real size: 24
    width: size
    height: size
    antialiasing: true
    onNameChanged: requestPaint()
    onColorChanged: requestPaint()
    onSizeChanged: requestPaint()

    onPaint: {
        const c = getContext("2d")
        c.reset()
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
        switch (name) {
        case "error":
            circle(12, 12, 9); line([12, 7, 12, 13]); dot(12, 16.5, 1.2); break
        case "warning":
            line([12, 3, 22, 20, 2, 20, 12, 3]); line([12, 9, 12, 14]); dot(12, 17, 1.1); break
        case "hourglass":
            line([6, 3, 18, 3]); line([6, 21, 18, 21])
            line([7, 3, 7, 7, 12, 12, 7, 17, 7, 21]); line([17, 3, 17, 7, 12, 12, 17, 17, 17, 21]); break
        case "shield":
            line([12, 2.5, 20, 5.5, 20, 11, 12, 21.5, 4, 11, 4, 5.5, 12, 2.5]); line([8.5, 12, 11, 14.5, 15.5, 9.5]); break
        case "check":
            circle(12, 12, 9); line([8, 12.5, 11, 15.5, 16.5, 9.5]); break
        case "copy":
            c.strokeRect(8, 8, 12, 12); line([16, 8, 16, 4, 4, 4, 4, 16, 8, 16]); break
        case "open":
            line([14, 4, 20, 4, 20, 10]); line([20, 4, 11, 13]); line([18, 14, 18, 20, 4, 20, 4, 6, 10, 6]); break
        case "sync":
        case "refresh":
            c.beginPath(); c.arc(12, 12, 8, -Math.PI * 0.15, Math.PI * 1.2); c.stroke()
            line([20, 5, 19.6, 10.3, 14.5, 9.5]); break
        case "qr":
            c.strokeRect(3, 3, 7, 7); c.strokeRect(14, 3, 7, 7); c.strokeRect(3, 14, 7, 7)
            c.fillRect(5.5, 5.5, 2, 2); c.fillRect(16.5, 5.5, 2, 2); c.fillRect(5.5, 16.5, 2, 2)
            c.fillRect(14, 14, 3, 3); c.fillRect(18, 18, 3, 3); c.fillRect(18, 14, 3, 2); c.fillRect(14, 19, 2, 2); break
        case "brokenLink":
            line([9, 7, 6.5, 7, 3.5, 10, 3.5, 14, 6.5, 17, 9, 17]); line([15, 7, 17.5, 7, 20.5, 10, 20.5, 14, 17.5, 17, 15, 17])
            line([12, 3, 12, 6]); line([7, 3.5, 9, 5.5]); line([17, 3.5, 15, 5.5])
            line([12, 18, 12, 21]); line([7, 20.5, 9, 18.5]); line([17, 20.5, 15, 18.5]); break
        case "lock":
            c.strokeRect(5, 11, 14, 10); c.beginPath(); c.arc(12, 11, 4.5, Math.PI, 2 * Math.PI); c.stroke()
            dot(12, 16, 1.3); break
        }
    }
}
