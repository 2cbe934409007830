import QtQuick

// The logo at the given height; the word "VEXO" in heavy letters painted
// through a horizontal gold gradient when the image cannot be loaded.
Item {
    id: logo
    property real logoHeight: 120
    readonly property bool fallback: image.status !== Image.Ready
    implicitHeight: logoHeight
    implicitWidth: fallback ? word.width : image.paintedWidth

    Image {
        id: image
        anchors.centerIn: parent
        height: logo.logoHeight
        fillMode: Image.PreserveAspectFit
        source: "qrc:/assets/hero/vexo_logo_transparent_clean.png"
        visible: !logo.fallback
    }
    Canvas {
        id: word
        objectName: "logoFallback"
        anchors.centerIn: parent
        visible: logo.fallback
        height: logo.logoHeight
        width: logo.logoHeight * 2.4
        onPaint: {
            const c = getContext("2d")
            c.reset()
            const px = Math.round(height * 0.62)
            c.font = "900 " + px + "px sans-serif"
            const g = c.createLinearGradient(0, 0, width, 0)
            g.addColorStop(0, "#B8862B")
            g.addColorStop(0.35, "#F7D774")
            g.addColorStop(0.6, "#FFF1B8")
            g.addColorStop(1, "#C9952F")
            c.fillStyle = g
            c.textAlign = "center"
            c.textBaseline = "middle"
            c.fillText("VEXO", width / 2, height / 2)
        }
    }
}
