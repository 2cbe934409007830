import QtQuick
import Vexo.Focus
import Vexo.Portal

// A QR code on a white card with a cyan glow, and its caption. Nothing at
// all (zero size) when the text is blank.
Item {
    id: card
    property string text
    property int size: 150
    property string caption
    readonly property bool shown: qr.hasCode

    implicitWidth: shown ? Math.max(box.width, captionText.visible ? captionText.implicitWidth : 0) : 0
    implicitHeight: shown ? box.height + (captionText.visible ? 8 + captionText.implicitHeight : 0) : 0
    visible: shown

    GlowBox {
        anchors.fill: box
        anchors.margins: -24
        margin: 24
        radius: 10
        shadowColor: Qt.rgba(0, 0.831, 1, 0.25)
        shadowBlur: 14
        shadowSpread: 1
    }
    Rectangle {
        id: box
        anchors.horizontalCenter: parent.horizontalCenter
        width: card.size + 16
        height: card.size + 16
        radius: 10
        color: "white"
        QrCode {
            id: qr
            objectName: "qrCode"
            x: 8
            y: 8
            width: card.size
            height: card.size
            size: card.size
            text: card.text
            Accessible.role: Accessible.Graphic
            Accessible.name: "qr code"
        }
    }
    Text {
        id: captionText
        anchors.top: box.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        visible: card.caption.length > 0
        text: card.caption
        color: "#9CA3AF"
        font.pixelSize: 12 // 11.5 px: pixel sizes are whole
        horizontalAlignment: Text.AlignHCenter
    }
}
