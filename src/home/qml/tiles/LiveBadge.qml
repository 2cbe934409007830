import QtQuick
import Vexo.Focus
import Vexo.Shell

// A pulsing "LIVE" badge: the pulse p runs 0 -> 1 -> 0 over 900 ms each way
// for as long as the badge is shown, unless motion stands still.
Rectangle {
    id: root

    property real pulse: 0
    property bool animate: !Motion.still

    implicitWidth: row.implicitWidth + 16
    implicitHeight: 20
    radius: 8
    color: FocusLook.withAlpha("#EF4444", 0.06 * pulse + 0.1)
    border.width: 1
    border.color: FocusLook.withAlpha("#EF4444", 0.2 * pulse + 0.4)

    // Stopped (motion stands still, or the badge is hidden), the badge comes
    // to rest at p = 0 rather than where the pulse happened to be.
    SequentialAnimation {
        running: root.animate && root.visible
        loops: Animation.Infinite
        onRunningChanged: if (!running) root.pulse = 0
        NumberAnimation { target: root; property: "pulse"; from: 0; to: 1; duration: 900 }
        NumberAnimation { target: root; property: "pulse"; from: 1; to: 0; duration: 900 }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Item {
            width: 6
            height: 6
            anchors.verticalCenter: parent.verticalCenter
            GlowBox {
                anchors.fill: parent
                anchors.margins: -18
                margin: 18
                radius: 3
                shadowColor: Qt.rgba(0.937, 0.267, 0.267, 0.5)
                shadowBlur: 8
                shadowSpread: 1
            }
            Rectangle {
                anchors.fill: parent
                radius: 3
                color: FocusLook.withAlpha("#EF4444", 0.3 * root.pulse + 0.7)
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "LIVE"
            textFormat: Text.PlainText
            color: "#EF4444"
            font.pixelSize: 9
            font.bold: true
            font.letterSpacing: 1.2
        }
    }
}
