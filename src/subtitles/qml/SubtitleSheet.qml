import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player
import Vexo.Subtitles

// The subtitle sheet: track list, timing, online and saved subtitles (not
// for live items), style rows and a live sample. Every value and decision
// is the sheet state's.
PlayerSheetFrame {
    id: root
    objectName: "subtitleSheet"
    property PlayerScreenState screenState: null
    readonly property QtObject s: sheet
    readonly property color accent: "#00D4FF"
    readonly property color amber: "#F59E0B"
    readonly property color green: "#10B981"
    readonly property color violet: "#8B5CF6"
    readonly property color red: "#EF4444"

    function node(label) { return root.s ? root.s.pageNode(label) : null }

    component Divider: Item {
        width: parent ? parent.width : 0
        height: 28
        Rectangle { anchors.centerIn: parent; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.10) }
    }
    component Hint: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        color: "#9CA3AF"
        font.pixelSize: 13
    }
    component Heading: Row {
        anchors.left: parent ? parent.left : undefined
        property string icon
        property string title
        property color tone: root.accent
        spacing: 10
        height: 36
        Text { text: parent.icon; color: parent.tone; font.pixelSize: 19; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: parent.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
            font.bold: true
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    banner: Rectangle {
        objectName: "sheetMessage"
        visible: root.s && root.s.message.length > 0
        x: 20
        y: 12
        width: parent.width - 40
        height: visible ? messageText.implicitHeight + 20 + 12 : 0
        color: "transparent"
        Rectangle {
            y: 0
            width: parent.width
            height: parent.height - 12
            radius: 10
            color: Qt.rgba(0.96, 0.62, 0.04, 0.16)
            border.width: 1
            border.color: root.amber
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text { text: "\u2139"; color: root.amber; font.pixelSize: 16 }
                Text {
                    id: messageText
                    width: parent.parent.width - 48
                    text: root.s ? root.s.message : ""
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 14
                }
            }
        }
    }

    // 1. Header and 2. the tracks.
    Heading { icon: "\u25A4"; title: Tr.tr("sub.langTitle") }
    Repeater {
        model: root.s ? root.s.trackRows : []
        TrackChoiceRow {
            required property var modelData
            required property int index
            objectName: "subTrackRow" + index
            label: modelData.label
            selected: modelData.selected
            flag: modelData.flag
            onTap: root.s.chooseTrack(index)
        }
    }
    Text {
        objectName: "subNoneEmbedded"
        visible: root.s && root.s.noneEmbedded
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Tr.tr("sub.noneEmbedded")
        textFormat: Text.PlainText
        color: "#9CA3AF"
        font.pixelSize: 14
    }
    Divider {}

    // The timing section.
    TimingSection { width: parent.width; sheetView: root }

    // The online section, not for live items.
    Divider { visible: root.s && root.s.onlineShown }
    OnlineSection {
        width: parent.width
        visible: root.s && root.s.onlineShown
        sheetView: root
    }
    Divider {}

    // Text size.
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: Tr.tr("sub.textSize")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
        font.bold: true
    }
    Row {
        anchors.left: parent.left
        spacing: 12
        SheetButton {
            objectName: "subSizeMinus"
            focusNode: root.node("sub-size-minus")
            width: 52
            text: "\u2212"
            fontSize: 20
            onTap: root.s.sizeDown()
        }
        Rectangle {
            width: 52
            height: 44
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.06)
            Text {
                objectName: "subSizeValue"
                anchors.centerIn: parent
                text: root.s ? root.s.textSize : ""
                color: "white"
                font.pixelSize: 17
                font.bold: true
            }
        }
        SheetButton {
            objectName: "subSizePlus"
            focusNode: root.node("sub-size-plus")
            width: 52
            text: "+"
            fontSize: 20
            onTap: root.s.sizeUp()
        }
    }

    // Colour.
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: Tr.tr("sub.colorLabel")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
        font.bold: true
    }
    Flow {
        width: parent.width
        spacing: 12
        Repeater {
            model: root.s ? root.s.palette : []
            FocusTile {
                id: chipTile
                required property var modelData
                required property int index
                objectName: "subColour" + index
                focusNode: root.node("sub-colour-" + index)
                width: 34
                height: 34
                radius: 17
                onTap: root.s.chooseColour(index)
                Rectangle {
                    anchors.fill: parent
                    radius: 17
                    color: chipTile.modelData
                    border.width: root.s.colourIndex === chipTile.index ? 3 : 1
                    border.color: root.s.colourIndex === chipTile.index ? root.accent : Qt.rgba(1, 1, 1, 0.24)
                }
            }
        }
    }

    // Dark box.
    FocusTile {
        id: darkRow
        objectName: "subDarkBox"
        focusNode: root.node("sub-dark-box")
        width: parent.width
        height: Math.max(64, darkText.implicitHeight + 20)
        radius: 10
        onTap: root.s.toggleDarkBox()
        Column {
            id: darkText
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: darkSwitch.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: Tr.tr("sub.darkBg")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }
            Hint { text: Tr.tr("sub.darkBgHint") }
        }
        // The switch never takes focus: the row does.
        Item {
            id: darkSwitch
            objectName: "subDarkSwitch"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 52
            height: 30
            readonly property bool checked: root.s ? root.s.darkBox : false
            Rectangle {
                anchors.fill: parent
                radius: 15
                color: darkSwitch.checked ? Qt.rgba(0, 0.83, 1, 0.5) : "#3A3A48"
                border.width: 1
                border.color: darkSwitch.checked ? root.accent : "#55556A"
            }
            Rectangle {
                width: 24
                height: 24
                radius: 12
                y: 3
                x: darkSwitch.checked === !darkSwitch.LayoutMirroring.enabled ? darkSwitch.width - width - 3 : 3
                color: darkSwitch.checked ? root.accent : "#C8C8D0"
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.s.setDarkBox(!darkSwitch.checked)
            }
        }
    }

    // Position.
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: Tr.tr("sub.position")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
        font.bold: true
    }
    Hint { text: Tr.tr("sub.positionHint") }
    SheetButton {
        objectName: "subAdjustPosition"
        icon: "\u2195"
        text: Tr.tr("sub.adjustPosition")
        onTap: root.s.adjustPosition()
    }

    // Sample.
    Rectangle {
        objectName: "subSample"
        width: parent.width
        height: sampleBox.height + 20
        radius: 10
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FF2A2A2A" }
            GradientStop { position: 1; color: "#FFB4B4B4" }
        }
        Rectangle {
            id: sampleBox
            anchors.centerIn: parent
            width: Math.min(sampleText.implicitWidth + 36, parent.width - 20)
            height: sampleText.height + 12
            color: root.s ? root.s.boxColour : "transparent"
            SubtitleText {
                id: sampleText
                x: 18
                y: 6
                maxWidth: sampleBox.parent.width - 56
                text: Tr.tr("sub.sample")
                pixelSize: root.s ? root.s.textSize : 36
                colour: root.s ? root.s.textColour : "white"
                outline: root.s ? !root.s.darkBox : true
            }
        }
    }
}
