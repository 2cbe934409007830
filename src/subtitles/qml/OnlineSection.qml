import QtQuick
import Vexo.Focus
import Vexo.I18n

// The online section of the subtitle sheet: header (refresh once a search
// finished), what the search looked for, the timing warning, the saved
// subtitles, then the search button, the language rows or the no-result
// line. Relay texts are plain text.
Column {
    id: section
    property Item sheetView: null
    readonly property QtObject s: sheetView ? sheetView.s : null
    readonly property color accent: "#00D4FF"
    readonly property color amber: "#F59E0B"
    readonly property color green: "#10B981"
    readonly property color violet: "#8B5CF6"
    readonly property color red: "#EF4444"
    spacing: 8

    function node(label) { return s ? s.pageNode(label) : null }

    // 1. Header.
    Item {
        width: parent.width
        height: 36
        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text { text: "\u2601"; color: section.accent; font.pixelSize: 19; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: Tr.tr("sub.online")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        FocusTile {
            objectName: "subOnlineRefresh"
            visible: section.s && section.s.searchFinished && !section.s.searching
            focusNode: section.node("sub-online-refresh")
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            radius: 17
            onTap: section.s.refreshSearch()
            Text { anchors.centerIn: parent; text: "\u21BB"; color: section.accent; font.pixelSize: 18 }
        }
    }

    // 2. What the search looked for.
    Rectangle {
        id: targetCard
        objectName: "subSearchTarget"
        visible: section.s && section.s.queryShown
        readonly property color tone: section.s && section.s.queryExact ? section.green : section.amber
        width: parent.width
        height: visible ? target.implicitHeight + 20 : 0
        radius: 10
        color: Qt.rgba(tone.r, tone.g, tone.b, 0.12)
        border.width: 1
        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.5)
        Row {
            id: target
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 10
            Text {
                text: section.s && section.s.queryExact ? "\u2714" : "?"
                color: targetCard.tone
                font.pixelSize: 18
                font.bold: true
            }
            Column {
                width: parent.width - 30
                spacing: 2
                Text {
                    objectName: "subSearchTargetText"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: section.s ? section.s.queryText : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "subSearchTargetCaption"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: section.s && section.s.queryExact ? Tr.tr("sub.matchExact") : Tr.tr("sub.matchGuess")
                    textFormat: Text.PlainText
                    color: "#B0B0C0"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // 3. The timing warning (already translated).
    Rectangle {
        visible: section.s && section.s.mismatchText.length > 0
        width: parent.width
        height: visible ? mismatch.implicitHeight + 20 : 0
        radius: 10
        color: Qt.rgba(0.94, 0.27, 0.27, 0.14)
        border.width: 1
        border.color: section.red
        Text {
            id: mismatch
            x: 12
            y: 10
            width: parent.width - 24
            text: "\u26A0  " + (section.s ? section.s.mismatchText : "")
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 13
        }
    }

    // 4. Saved for this title.
    Column {
        objectName: "subSavedBlock"
        visible: section.s && section.s.savedRows.length > 0
        width: parent.width
        spacing: 8
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: Tr.tr("sub.saved")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            font.bold: true
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: section.s ? section.s.savedRows : []
                Row {
                    id: savedRow
                    required property var modelData
                    required property int index
                    spacing: 4
                    FocusTile {
                        objectName: "subSavedChip" + savedRow.index
                        height: 36
                        width: chip.implicitWidth + 24
                        radius: 18
                        onTap: section.s.pickSaved(savedRow.index)
                        onLongPress: section.s.deleteSaved(savedRow.index)
                        Rectangle {
                            anchors.fill: parent
                            radius: 18
                            color: savedRow.modelData.loaded ? Qt.rgba(0.06, 0.73, 0.51, 0.18) : Qt.rgba(1, 1, 1, 0.05)
                            border.width: 1
                            border.color: savedRow.modelData.loaded ? section.green : Qt.rgba(1, 1, 1, 0.14)
                        }
                        Row {
                            id: chip
                            anchors.centerIn: parent
                            spacing: 6
                            Image {
                                visible: source.toString().length > 0
                                source: savedRow.modelData.flag
                                width: 22; height: 15
                                fillMode: Image.PreserveAspectFit
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: savedRow.modelData.loaded ? "\u2714" : "\u25C9"
                                color: savedRow.modelData.loaded ? section.green : "#9CA3AF"
                                font.pixelSize: 13
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: savedRow.modelData.label
                                textFormat: Text.PlainText
                                color: savedRow.modelData.loaded ? "white" : "#B0B0C0"
                                font.pixelSize: 13
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                    FocusTile {
                        objectName: "subSavedDelete" + savedRow.index
                        width: 30
                        height: 36
                        radius: 8
                        onTap: section.s.deleteSaved(savedRow.index)
                        Text { anchors.centerIn: parent; text: "\u2715"; color: "#9CA3AF"; font.pixelSize: 14 }
                    }
                }
            }
        }
        Text {
            width: parent.width
            text: Tr.tr("sub.savedHint")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            color: "#9CA3AF"
            font.pixelSize: 12
        }
    }

    // 5.1 The search button while searching or before any search.
    SheetButton {
        objectName: "subOnlineSearch"
        visible: section.s && (section.s.searching || !section.s.searchFinished)
        focusNode: section.node("sub-online-search")
        tone: section.s && section.s.searching ? "#9CA3AF" : section.violet
        icon: section.s && section.s.searching ? "\u25CC" : "\u2315"
        text: section.s && section.s.searching ? Tr.tr("sub.searching") : Tr.tr("sub.searchBtn")
        onTap: section.s.search()
    }
    // 5.2 The languages.
    Column {
        objectName: "subOnlineResults"
        visible: section.s && section.s.searchFinished && !section.s.searching && section.s.languageRows.length > 0
        width: parent.width
        spacing: 8
        Text {
            visible: section.s && section.s.onlineNotice.length > 0
            width: parent.width
            text: section.s ? section.s.onlineNotice : ""
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: section.amber
            font.pixelSize: 13
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: section.s ? section.s.languageRows : []
                Row {
                    id: langRow
                    required property var modelData
                    required property int index
                    spacing: 4
                    FocusTile {
                        id: langTile
                        objectName: "subLanguage." + langRow.modelData.code
                        focusNode: langRow.index === 0 ? section.node("sub-online-first") : null
                        height: 40
                        width: langContent.implicitWidth + 28
                        radius: 10
                        onTap: section.s.pickLanguage(langRow.modelData.code)
                        // The long press is offered only while it can choose a
                        // version; otherwise the press counts as a tap.
                        Connections {
                            target: langRow.modelData.longPress ? langTile : null
                            function onLongPress() { section.s.openVersions(langRow.modelData.code) }
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: langRow.modelData.loaded ? Qt.rgba(0, 0.83, 1, 0.14) : Qt.rgba(1, 1, 1, 0.05)
                            border.width: 1
                            border.color: langRow.modelData.loaded ? section.accent : Qt.rgba(1, 1, 1, 0.12)
                        }
                        Row {
                            id: langContent
                            anchors.centerIn: parent
                            spacing: 6
                            Image {
                                visible: source.toString().length > 0
                                source: langRow.modelData.flag
                                width: 22; height: 15
                                fillMode: Image.PreserveAspectFit
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: langRow.modelData.name
                                textFormat: Text.PlainText
                                color: langRow.modelData.loaded ? "white" : "#B0B0C0"
                                font.bold: langRow.modelData.loaded
                                font.pixelSize: 14
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                visible: langRow.modelData.confirmed
                                text: "\u2605"
                                color: section.amber
                                font.pixelSize: 13
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "progress"
                                visible: langRow.modelData.busy
                                text: "\u25CC" + (langRow.modelData.progress.length > 0 ? " " + langRow.modelData.progress : "")
                                color: section.accent
                                font.pixelSize: 13
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                visible: !langRow.modelData.busy
                                text: langRow.modelData.loaded ? "\u2714" : "\u2B07"
                                color: langRow.modelData.loaded ? section.accent : "#6B7280"
                                font.pixelSize: 13
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                    FocusTile {
                        objectName: "subVersions." + langRow.modelData.code
                        visible: langRow.modelData.versions > 0
                        height: 40
                        width: versionsText.implicitWidth + 20
                        radius: 10
                        onTap: section.s.openVersions(langRow.modelData.code)
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: Qt.rgba(0.55, 0.36, 0.96, 0.18)
                            border.width: 1
                            border.color: section.violet
                        }
                        Text {
                            id: versionsText
                            anchors.centerIn: parent
                            text: langRow.modelData.versions + " \u25BE"
                            color: section.violet
                            font.pixelSize: 13
                            font.bold: true
                        }
                    }
                }
            }
        }
        Text {
            objectName: "subAutoHint"
            visible: section.s && section.s.autoHintShown
            width: parent.width
            text: Tr.tr("sub.autoHint")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            color: "#9CA3AF"
            font.pixelSize: 12
        }
    }
    // 5.3 Nothing found.
    Text {
        objectName: "subNoResult"
        visible: section.s && section.s.searchFinished && !section.s.searching && section.s.languageRows.length === 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: section.s ? section.s.noResultText : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#9CA3AF"
        font.pixelSize: 13
    }
}
