import QtQuick

// Telemetry text: one "label: value" line per row in 10 px monospace, 3 px
// apart, aligned to the end edge with alignEnd (else the start edge).
Column {
    id: root

    property var rows: []
    property bool alignEnd: false

    spacing: 3
    Repeater {
        model: root.rows
        Row {
            // A label and its value read left to right in both directions.
            LayoutMirroring.enabled: false
            anchors.right: root.alignEnd ? parent.right : undefined
            anchors.left: root.alignEnd ? undefined : parent.left
            Text {
                text: modelData[0] + ": "
                textFormat: Text.PlainText
                color: "#A600D4FF"
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                font.letterSpacing: 0.8
            }
            Text {
                text: modelData[1]
                textFormat: Text.PlainText
                color: "#B0B0C0"
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 10
                font.letterSpacing: 0.8
            }
        }
    }
}
