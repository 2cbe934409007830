import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.I18n

// The subtitle style: size slider (first focus; down goes to the chosen
// colour), six colours, the dark box row, the lift and a preview.
ModalDialog {
    id: dialog
    objectName: "subtitleStyleDialog"
    readonly property QtObject st: screenState
    title: Tr.tr("sub.title")
    titleIcon: "subtitles"
    panelWidth: 640

    Text {
        objectName: "subtitleSizeText"
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: dialog.st ? dialog.st.sizeText : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 17
        font.bold: true
    }
    Row {
        width: parent.width
        spacing: 12
        Slider {
            id: slider
            objectName: "subtitleSizeSlider"
            width: parent.width - sizeValue.width - 12
            from: dialog.st ? dialog.st.sizeMin : 16
            to: dialog.st ? dialog.st.sizeMax : 60
            stepSize: dialog.st ? dialog.st.sizeStep : 2
            snapMode: Slider.SnapAlways
            value: dialog.st ? dialog.st.size : 36
            focus: true
            Focus.autofocus: true
            onMoved: dialog.st.size = value
            Keys.onLeftPressed: (e) => { dialog.st.size = dialog.st.size + (slider.LayoutMirroring.enabled ? 2 : -2); e.accepted = true }
            Keys.onRightPressed: (e) => { dialog.st.size = dialog.st.size + (slider.LayoutMirroring.enabled ? -2 : 2); e.accepted = true }
            Keys.onDownPressed: (e) => { dialog.st.focusChosenColour(); e.accepted = true }
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 6
                radius: 3
                color: "#33334A"
                // The filled part runs from the start side (the right, right to left).
                Rectangle {
                    x: slider.mirrored ? slider.visualPosition * parent.width : 0
                    width: (slider.mirrored ? 1 - slider.visualPosition : slider.visualPosition) * parent.width
                    height: parent.height
                    radius: 3
                    color: "#00D4FF"
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 24
                height: 24
                radius: 12
                color: "white"
                border.width: slider.activeFocus ? 4 : 0
                border.color: "#00D4FF"
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            id: sizeValue
            width: 40
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.st ? Math.floor(dialog.st.size) : ""
            color: "white"
            font.pixelSize: 17
        }
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: Tr.tr("sub.color")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 17
        font.bold: true
    }
    Flow {
        width: parent.width
        spacing: 14
        Repeater {
            model: dialog.st ? dialog.st.palette : []
            FocusTile {
                objectName: "subColour" + index
                focusNode: dialog.st.colourNode(index)
                width: 48
                height: 48
                radius: 24
                onTap: dialog.st.colourIndex = index
                Rectangle {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    radius: 20
                    color: modelData
                    border.width: dialog.st.colourIndex === index ? 3 : 1
                    border.color: dialog.st.colourIndex === index ? "#00D4FF" : "#55556A"
                }
            }
        }
    }

    RemoteTapTarget {
        id: boxRow
        objectName: "subtitleDarkBox"
        width: parent.width
        height: 96
        radius: 12
        value: dialog.st ? dialog.st.darkBox : false
        onChanged: (v) => dialog.st.darkBox = v
        Item {
            width: boxRow.width
            height: boxRow.height
            Column {
                id: boxText
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: boxSwitch.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    text: Tr.tr("sub.darkBg")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 17
                    wrapMode: Text.Wrap
                }
                Text {
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    text: Tr.tr("sub.darkBgHint")
                    textFormat: Text.PlainText
                    color: "#9CA3AF"
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }
            SwitchMark {
                id: boxSwitch
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                checked: boxRow.value
                onToggled: (v) => dialog.st.darkBox = v
            }
        }
    }

    Item {
        width: parent.width
        height: Math.max(liftText.implicitHeight, 48)
        Column {
            id: liftText
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.right: liftControls.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Text {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: Tr.tr("sub.position")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 17
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: Tr.tr("sub.positionHint")
                textFormat: Text.PlainText
                color: "#9CA3AF"
                font.pixelSize: 14
                wrapMode: Text.Wrap
            }
        }
        Row {
            id: liftControls
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            DialogButton {
                objectName: "subtitleLiftMinus"
                width: 48
                text: "\u2212"
                onTap: dialog.st.lowerLift()
            }
            Text {
                objectName: "subtitleLiftValue"
                width: 32
                horizontalAlignment: Text.AlignHCenter
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.st ? dialog.st.lift : ""
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            DialogButton {
                objectName: "subtitleLiftPlus"
                width: 48
                text: "+"
                onTap: dialog.st.raiseLift()
            }
        }
    }

    // The preview: the sample line in the chosen colour at half the size,
    // on the box it would have.
    Rectangle {
        objectName: "subtitlePreview"
        width: parent.width
        height: 96
        radius: 12
        color: "#2A2A33"
        Rectangle {
            anchors.centerIn: parent
            width: previewText.implicitWidth + 24
            height: previewText.implicitHeight + 10
            radius: 4
            color: dialog.st ? dialog.st.previewBox : "black"
            Text {
                id: previewText
                objectName: "subtitlePreviewText"
                anchors.centerIn: parent
                text: Tr.tr("sub.preview")
                textFormat: Text.PlainText
                color: dialog.st ? dialog.st.previewColour : "white"
                font.pixelSize: dialog.st ? dialog.st.previewPixelSize : 18
                font.weight: Font.DemiBold
            }
        }
    }

    Text {
        objectName: "subtitleError"
        horizontalAlignment: Text.AlignLeft
        visible: text !== ""
        width: parent.width
        text: dialog.st ? dialog.st.errorText : ""
        textFormat: Text.PlainText
        color: "#EF4444"
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    actions: [
        DialogButton {
            objectName: "subtitleCancel"
            text: Tr.tr("common.cancel")
            color: "#9CA3AF"
            onTap: dialog.st.dismiss()
        },
        DialogButton {
            objectName: "subtitleSave"
            text: Tr.tr("common.save")
            color: "#10B981"
            onTap: dialog.st.save()
        }
    ]
}
