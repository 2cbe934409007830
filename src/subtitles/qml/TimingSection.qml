import QtQuick
import Vexo.Focus
import Vexo.I18n

// The timing section of the subtitle sheet: delay chips, sync now, the
// frame-rate card with the two-point tool, and the diagnostic lines.
Column {
    id: section
    property Item sheetView: null
    readonly property QtObject s: sheetView ? sheetView.s : null
    readonly property color accent: "#00D4FF"
    readonly property color amber: "#F59E0B"
    readonly property color green: "#10B981"
    readonly property color violet: "#8B5CF6"
    spacing: 8

    function node(label) { return s ? s.pageNode(label) : null }

    component Hint: Text {
        width: section.width
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        color: "#9CA3AF"
        font.pixelSize: 13
    }
    component Chip: FocusTile {
        id: chipTile
        property string label
        property int chip
        width: 64
        height: 40
        radius: 8
        onTap: section.s.delayStep(chipTile.chip)
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.14)
        }
        Text {
            anchors.centerIn: parent
            text: chipTile.label
            color: "white"
            font.pixelSize: 14
            font.weight: 600
        }
    }

    // 1. Header with the reset link while a correction is applied.
    Item {
        width: parent.width
        height: 36
        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text { text: "\u21C4"; color: section.amber; font.pixelSize: 19; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: Tr.tr("sub.delayTitle")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        FocusTile {
            objectName: "subTimingReset"
            visible: section.s && section.s.correctionApplied
            focusNode: section.node("sub-timing-reset")
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: resetText.implicitWidth + 20
            height: 30
            radius: 6
            onTap: section.s.resetTiming()
            Text {
                id: resetText
                anchors.centerIn: parent
                text: Tr.tr("common.reset")
                textFormat: Text.PlainText
                color: section.accent
                font.pixelSize: 14
                font.weight: 600
            }
        }
    }
    // 2.
    Hint { text: Tr.tr("sub.delayHint") }
    // 3. The delay row.
    Row {
        objectName: "subDelayRow"
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        Chip { objectName: "subDelayChip0"; focusNode: section.node("sub-delay-chip-0"); chip: 0; label: "\u221210s" }
        Chip { objectName: "subDelayChip1"; focusNode: section.node("sub-delay-chip-1"); chip: 1; label: "\u22121s" }
        Chip { objectName: "subDelayChip2"; focusNode: section.node("sub-delay-chip-2"); chip: 2; label: "\u22120.25" }
        Rectangle {
            width: 96
            height: 40
            radius: 8
            color: Qt.rgba(0.96, 0.62, 0.04, 0.16)
            border.width: 1
            border.color: section.amber
            Text {
                objectName: "subDelayValue"
                anchors.centerIn: parent
                text: section.s ? section.s.delayText : ""
                color: section.amber
                font.pixelSize: 16
                font.bold: true
            }
        }
        Chip { objectName: "subDelayChip3"; focusNode: section.node("sub-delay-chip-3"); chip: 3; label: "+0.25" }
        Chip { objectName: "subDelayChip4"; focusNode: section.node("sub-delay-chip-4"); chip: 4; label: "+1s" }
        Chip { objectName: "subDelayChip5"; focusNode: section.node("sub-delay-chip-5"); chip: 5; label: "+10s" }
    }
    // 4., 5.
    SheetButton {
        objectName: "subSyncNow"
        focusNode: section.node("sub-sync-now")
        icon: "\u2316"
        text: Tr.tr("sub.syncNow")
        onTap: section.s.syncNow()
    }
    Hint { text: Tr.tr("sub.syncHint"); horizontalAlignment: Text.AlignHCenter }

    // 6. The speed card.
    Rectangle {
        objectName: "subRateCard"
        width: parent.width
        height: card.implicitHeight + 24
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: section.s && section.s.speedChanged ? section.green : Qt.rgba(1, 1, 1, 0.12)
        Column {
            id: card
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            Item {
                width: parent.width
                height: 30
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text {
                        text: "\u23F1"
                        color: section.s && section.s.speedChanged ? section.green : "#9CA3AF"
                        font.pixelSize: 17
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: Tr.tr("sub.rateTitle")
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Text {
                    objectName: "subRateHeader"
                    visible: section.s && section.s.speedChanged
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: section.s ? section.s.rateText : ""
                    textFormat: Text.PlainText
                    color: section.green
                    font.pixelSize: 15
                    font.bold: true
                }
            }
            Text {
                width: parent.width
                text: Tr.tr("sub.rateHint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
                color: "#9CA3AF"
                font.pixelSize: 13
            }
            SheetButton {
                objectName: "subRateSuggest"
                visible: section.s && section.s.suggestionShown
                tone: section.amber
                icon: "\u2726"
                centred: false
                text: section.s ? section.s.suggestionText : ""
                onTap: section.s.applySuggestedRate()
            }
            SheetButton {
                objectName: "subRateMark"
                focusNode: section.node("sub-rate-mark")
                opacity: section.s && section.s.externalLoaded ? 1 : 0.45
                tone: section.s && section.s.ratePointSet ? section.green : section.violet
                icon: section.s && section.s.ratePointSet ? "\u2461" : "\u2460"
                text: section.s && section.s.ratePointSet ? Tr.tr("sub.rateMarkTwo") : Tr.tr("sub.rateMarkOne")
                onTap: section.s.markRatePoint()
            }
            Text {
                objectName: "subNoSubtitleNote"
                visible: section.s && !section.s.externalLoaded
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Tr.tr("sub.syncNoSubtitle")
                textFormat: Text.PlainText
                color: "#9CA3AF"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "subRatePointAt"
                visible: section.s && section.s.ratePointSet
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: section.s ? section.s.ratePointText : ""
                textFormat: Text.PlainText
                color: section.green
                font.pixelSize: 13
            }
            // 7. The diagnostics.
            Repeater {
                model: section.s ? [
                    { "key": "sub.diagVideoFps", "value": section.s.videoFpsText, "shown": true },
                    { "key": "sub.diagSubFps", "value": section.s.subtitleFpsText, "shown": true },
                    { "key": "sub.diagSpan", "value": section.s.spanText, "shown": section.s.spanText.length > 0 },
                    { "key": "sub.diagApplied", "value": section.s.appliedText, "shown": true }
                ] : []
                Item {
                    required property var modelData
                    objectName: "subDiag." + modelData.key
                    visible: modelData.shown
                    width: card.width
                    height: visible ? 22 : 0
                    Text {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr(parent.modelData.key)
                        textFormat: Text.PlainText
                        color: "#9CA3AF"
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "value"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.value
                        textFormat: Text.PlainText
                        color: "#E5E7EB"
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
    // 7.
    Hint { text: Tr.tr("sub.delayKeys"); horizontalAlignment: Text.AlignHCenter; color: "#6B7280" }
}
