import QtQuick
import Vexo.Focus

// The header row of a level view: a back button, the title and a chip.
Item {
    id: header
    property string title
    property string chip: ""
    property FocusNode backNode: null
    signal back()
    width: parent ? parent.width : 0
    height: 72

    FocusTile {
        id: backButton
        objectName: "viewBack"
        focusNode: header.backNode
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 56
        height: 56
        radius: 28
        onTap: header.back()
        Rectangle {
            anchors.fill: parent
            radius: 28
            color: Qt.rgba(1, 1, 1, 0.08)
        }
        Text {
            anchors.centerIn: parent
            // The arrow points to the start side.
            text: backButton.LayoutMirroring.enabled ? "\u2192" : "\u2190"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 26
        }
    }
    Text {
        id: titleText
        objectName: "viewTitle"
        anchors.left: backButton.right
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, header.width - 260)
        text: header.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 32
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 2
        wrapMode: Text.Wrap
    }
    Chip {
        visible: header.chip !== ""
        anchors.left: titleText.right
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: header.chip
    }
}
