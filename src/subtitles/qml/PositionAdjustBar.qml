import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player
import Vexo.Subtitles

// The position-adjust bar at the top of the video: the lift's minus and
// plus, its value, the dark box and done. Every key goes to the subtitle
// state first (the player's key handler); the focused button activates
// itself.
Item {
    id: bar
    objectName: "positionAdjustBar"
    required property PlayerScreenState st
    required property PlayerSubtitles subs
    readonly property color accent: "#00D4FF"

    Focus.node: st.subtitleFocusNode("sub-adjust-pill")
    width: parent.width
    height: column.implicitHeight

    component BarButton: FocusTile {
        id: button
        property string icon
        property string label
        property color tone: "white"
        property bool dimmed: false
        radius: 18
        implicitWidth: row.implicitWidth + (label.length > 0 ? 24 : 16)
        implicitHeight: 36
        opacity: dimmed ? 0.35 : 1
        Rectangle {
            anchors.fill: parent
            radius: button.radius
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            Text {
                text: button.icon
                color: button.tone
                font.pixelSize: 18
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                visible: button.label.length > 0
                text: button.label
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
                font.weight: 600
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        Rectangle {
            objectName: "positionAdjustPill"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 48
            width: pillRow.implicitWidth + 24
            radius: 24
            color: "#F00A0A12"
            border.width: 1
            border.color: Qt.rgba(0, 0.83, 1, 0.45)
            Row {
                id: pillRow
                anchors.centerIn: parent
                spacing: 8
                // Left and Right step through the buttons in this order in
                // every language, so the order is not mirrored.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                Text {
                    text: Tr.tr("sub.position")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                    font.weight: 600
                    anchors.verticalCenter: parent.verticalCenter
                }
                BarButton {
                    objectName: "liftMinus"
                    focusNode: bar.st.subtitleFocusNode("sub-lift-minus")
                    icon: "\u2212"
                    dimmed: bar.subs.liftLevel <= 0
                    anchors.verticalCenter: parent.verticalCenter
                    onTap: bar.subs.changeLift(-1)
                }
                Text {
                    objectName: "liftValue"
                    width: 36
                    horizontalAlignment: Text.AlignHCenter
                    text: String(bar.subs.liftLevel)
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                BarButton {
                    objectName: "liftPlus"
                    focusNode: bar.st.subtitleFocusNode("sub-lift-plus")
                    icon: "+"
                    dimmed: bar.subs.liftLevel >= 10
                    anchors.verticalCenter: parent.verticalCenter
                    onTap: bar.subs.changeLift(1)
                }
                BarButton {
                    objectName: "liftBox"
                    focusNode: bar.st.subtitleFocusNode("sub-lift-box")
                    icon: "\u25AD"
                    tone: bar.subs.darkBoxOn ? bar.accent : "#9CA3AF"
                    label: Tr.tr("sub.darkBg")
                    anchors.verticalCenter: parent.verticalCenter
                    onTap: bar.subs.toggleDarkBox()
                }
                BarButton {
                    objectName: "liftDone"
                    focusNode: bar.st.subtitleFocusNode("sub-lift-done")
                    icon: "\u2713"
                    tone: "#10B981"
                    label: Tr.tr("sub.adjustDone")
                    anchors.verticalCenter: parent.verticalCenter
                    onTap: bar.subs.closePositionAdjust(false)
                }
            }
        }
        Text {
            objectName: "positionAdjustHint"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, bar.width - 48)
            horizontalAlignment: Text.AlignHCenter
            text: Tr.tr("sub.adjustHint")
            textFormat: Text.PlainText
            color: "white"
            style: Text.Outline
            styleColor: "#CC000000"
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
