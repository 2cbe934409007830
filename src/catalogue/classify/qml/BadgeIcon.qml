import QtQuick

// One of the badge icons, drawn as vector paths so it takes any colour:
// "warning", "translate", "language", "terrain", "globe", "landscape", "water".
Canvas {
    id: root
    property string icon: "globe"
    property color color: "white"

    implicitWidth: 16.8
    implicitHeight: 16.8
    antialiasing: true

    onIconChanged: requestPaint()
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        const s = Math.min(width, height)
        ctx.reset()
        ctx.save()
        ctx.translate((width - s) / 2, (height - s) / 2)
        ctx.scale(s / 24, s / 24)
        ctx.fillStyle = root.color
        ctx.strokeStyle = root.color
        ctx.lineWidth = 2
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        switch (root.icon) {
        case "warning":
            ctx.beginPath()
            ctx.moveTo(12, 2); ctx.lineTo(23, 21); ctx.lineTo(1, 21); ctx.closePath()
            ctx.fill()
            ctx.globalCompositeOperation = "destination-out"
            ctx.fillRect(11, 9, 2, 6)
            ctx.fillRect(11, 16.5, 2, 2)
            break
        case "translate":
            ctx.beginPath()
            ctx.moveTo(3, 6); ctx.lineTo(13, 6)
            ctx.moveTo(8, 3); ctx.lineTo(8, 6)
            ctx.moveTo(11, 6); ctx.quadraticCurveTo(9, 13, 3, 16)
            ctx.moveTo(5.5, 9); ctx.quadraticCurveTo(8, 13, 12, 14.5)
            ctx.moveTo(12, 21); ctx.lineTo(16.5, 10); ctx.lineTo(21, 21)
            ctx.moveTo(13.6, 17.5); ctx.lineTo(19.4, 17.5)
            ctx.stroke()
            break
        case "language":
        case "globe":
            ctx.beginPath()
            ctx.arc(12, 12, 9.5, 0, Math.PI * 2)
            ctx.moveTo(2.5, 12); ctx.lineTo(21.5, 12)
            ctx.moveTo(12, 2.5)
            ctx.bezierCurveTo(7, 7, 7, 17, 12, 21.5)
            ctx.moveTo(12, 2.5)
            ctx.bezierCurveTo(17, 7, 17, 17, 12, 21.5)
            if (root.icon === "language") {
                ctx.moveTo(4, 7.5); ctx.lineTo(20, 7.5)
                ctx.moveTo(4, 16.5); ctx.lineTo(20, 16.5)
            }
            ctx.stroke()
            break
        case "terrain":
            ctx.beginPath()
            ctx.moveTo(1, 20); ctx.lineTo(9, 7); ctx.lineTo(13.5, 14); ctx.lineTo(16, 10.5)
            ctx.lineTo(23, 20); ctx.closePath()
            ctx.fill()
            break
        case "landscape":
            ctx.beginPath()
            ctx.moveTo(1, 20); ctx.lineTo(8, 9); ctx.lineTo(12, 15); ctx.lineTo(15, 11)
            ctx.lineTo(23, 20); ctx.closePath()
            ctx.fill()
            ctx.beginPath()
            ctx.arc(18, 5, 2.5, 0, Math.PI * 2)
            ctx.fill()
            break
        case "water":
            ctx.beginPath()
            for (let row = 0; row < 3; ++row) {
                const y = 7 + row * 5
                ctx.moveTo(2, y)
                ctx.bezierCurveTo(5, y - 3, 7, y - 3, 9.5, y)
                ctx.bezierCurveTo(12, y + 3, 14.5, y + 3, 17, y)
                ctx.bezierCurveTo(19, y - 2.5, 21, y - 2.5, 22, y - 1)
            }
            ctx.stroke()
            break
        }
        ctx.restore()
    }
}
