import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.I18n
import Vexo.Portal

// A value in large amber letters (always left to right) with its copy
// button at the line's end; "{label} copied" in green after a copy. An empty
// value shows "—" and a dimmed icon that does nothing.
Item {
    id: row
    property CopyableValueState rowState: null
    readonly property alias copyButton: copyButton
    implicitHeight: Math.max(44, valueText.implicitHeight)
    width: parent ? parent.width : 0

    Row {
        id: valueLine
        anchors.left: parent.left
        anchors.right: copyArea.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        clip: true
        Text {
            id: valueText
            objectName: "copyValue"
            anchors.verticalCenter: parent.verticalCenter
            text: row.rowState ? row.rowState.shownValue : ""
            textFormat: Text.PlainText
            color: "#F59E0B"
            font.pixelSize: 21
            font.bold: true
            font.letterSpacing: 1.2
            // A key or an id reads left to right in every language.
            LayoutMirroring.enabled: false
            horizontalAlignment: Text.AlignLeft
        }
        Text {
            objectName: "copiedText"
            anchors.verticalCenter: parent.verticalCenter
            visible: row.rowState !== null && row.rowState.copied
            text: row.rowState ? row.rowState.copiedText : ""
            textFormat: Text.PlainText
            color: "#10B981"
            font.pixelSize: 13
            font.bold: true
        }
    }

    Item {
        id: copyArea
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        FocusTile {
            id: copyButton
            objectName: "copyButton"
            property bool panelControl: true
            anchors.fill: parent
            visible: row.rowState !== null && row.rowState.canCopy
            radius: 20
            padding: 12
            onTap: row.rowState.copyValue()
            ToolTip.visible: activeFocus
            ToolTip.text: Tr.tr("common.copy")
            PanelIcon {
                name: row.rowState && row.rowState.copied ? "check" : "copy"
                color: row.rowState && row.rowState.copied ? "#10B981" : "#F59E0B"
                size: 24
            }
        }
        PanelIcon {
            anchors.centerIn: parent
            visible: !copyButton.visible
            name: "copy"
            color: "#F59E0B"
            opacity: 0.35
            size: 24
        }
    }
}
