import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Shell

// A copyable value under its caption; the caption says "copied" while
// `copied` is true. Activating the tile runs copy().
Column {
    id: row
    property string label
    property string value
    property color valueColor: "#00D4FF"
    property bool copied: false
    property alias tile: tile
    signal copy()
    spacing: 4

    Text {
        objectName: "valueCaption"
        anchors.horizontalCenter: parent.horizontalCenter
        text: row.copied ? Tr.trArgs("dev.copied", { "label": row.label }) : row.label
        textFormat: Text.PlainText
        color: row.copied ? "#10B981" : "#9CA3AF"
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
    }
    FocusTile {
        id: tile
        anchors.horizontalCenter: parent.horizontalCenter
        radius: 8
        padding: 6
        leftPadding: 12
        rightPadding: 12
        onTap: row.copy()
        Row {
            spacing: 8
            // The id and key read left to right in every language.
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            Text {
                objectName: "valueText"
                text: row.value
                textFormat: Text.PlainText
                color: row.valueColor
                font.pixelSize: 17
                font.weight: Font.ExtraBold
                font.letterSpacing: 1.1
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                name: row.copied ? "check" : "copy"
                color: row.copied ? "#10B981" : row.valueColor
                opacity: 0.75
                size: 15
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
