import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The series page: the series on the left (back button, poster, name,
// category, the season count and the season list), the selected season's
// episodes on the right (or the spinner, or the error with its retry). Every
// decision is SeriesDetailPageState's; the page only lays it out.
FocusScope {
    id: page
    objectName: "seriesDetailPage"

    required property SeriesDetailPageState screenState
    readonly property SeriesDetailPageState st: screenState
    readonly property color accent: "#00D4FF"
    readonly property color muted: "#9CA3AF"
    readonly property color background: "#05050C"
    readonly property alias gridFlickable: flick

    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    Component.onDestruction: if (page.st) page.st.pageClosed()
    // Shown (pushed, or back from the player): the page takes the focus, and
    // its scopes hand it to the control that had it.
    StackView.onActivated: if (!page.activeFocus) page.forceActiveFocus()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            if (page.st.message !== "")
                page.st.dismissMessage()
            else
                page.st.back()
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: page.background
    }

    // The page's controls; the message layer takes focus from them while it
    // shows and gives it back when it goes.
    FocusScope {
        id: content
        objectName: "seriesContent"
        anchors.fill: parent
        focus: true
        Focus.node: page.st.contentNode

        // ---- left column --------------------------------------------------
        Item {
            id: left
            objectName: "seriesLeftColumn"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.leftMargin: 32
            anchors.topMargin: 28
            anchors.bottomMargin: 24
            width: 340

            FocusTile {
                id: backButton
                objectName: "seriesBack"
                anchors.left: parent.left
                anchors.top: parent.top
                width: 48
                height: 48
                radius: 24
                onTap: page.st.back()
                Rectangle {
                    anchors.fill: parent
                    radius: 24
                    color: "#14FFFFFF"
                    border.width: 1
                    border.color: "#2600D4FF"
                }
                Text {
                    anchors.centerIn: parent
                    text: page.LayoutMirroring.enabled ? "\u2192" : "\u2190"
                    color: "white"
                    font.pixelSize: 24
                }
            }

            Column {
                id: info
                anchors.top: backButton.bottom
                anchors.topMargin: 18
                anchors.left: parent.left
                width: parent.width
                spacing: 12

                // The poster, 2:3, or the placeholder.
                Item {
                    id: poster
                    objectName: "seriesPoster"
                    anchors.left: parent.left
                    width: 220
                    height: 330
                    readonly property bool showImage: image.status === Image.Ready
                    Rectangle {
                        anchors.fill: parent
                        radius: 14
                        color: "#121222"
                        border.width: 1
                        border.color: "#1FFFFFFF"
                        visible: !poster.showImage
                        // A television: screen, stand.
                        Item {
                            objectName: "seriesPosterPlaceholder"
                            anchors.centerIn: parent
                            width: 64
                            height: 56
                            Rectangle {
                                width: 64; height: 44; radius: 6
                                color: "transparent"
                                border.width: 3
                                border.color: "#5C9CA3AF"
                            }
                            Rectangle {
                                x: 22; y: 48; width: 20; height: 4; radius: 2
                                color: "#5C9CA3AF"
                            }
                        }
                    }
                    Image {
                        id: image
                        anchors.fill: parent
                        source: page.st.posterUrl
                        sourceSize.width: 320
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        cache: true
                        visible: poster.showImage
                    }
                    // Rounds the picture's corners: a ring in the page's
                    // colour over them.
                    Rectangle {
                        visible: poster.showImage
                        anchors.fill: parent
                        anchors.margins: -6
                        radius: 14 + 6
                        color: "transparent"
                        border.width: 6
                        border.color: page.background
                    }
                }

                Text {
                    objectName: "seriesName"
                    width: parent.width
                    text: page.st.seriesName
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 24
                    font.bold: true
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                }

                Rectangle {
                    objectName: "seriesCategoryTag"
                    anchors.left: parent.left
                    visible: page.st.categoryName !== ""
                    width: Math.min(parent.width, tagText.implicitWidth + 20)
                    height: 26
                    radius: 8
                    color: "#1F8B5CF6"
                    border.width: 1
                    border.color: "#598B5CF6"
                    Text {
                        id: tagText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 20)
                        text: page.st.categoryName
                        textFormat: Text.PlainText
                        color: "#C4B5FD"
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }

                Text {
                    objectName: "seriesSummary"
                    visible: text !== ""
                    width: parent.width
                    text: page.st.summaryText
                    textFormat: Text.PlainText
                    color: page.muted
                    font.pixelSize: 15
                    horizontalAlignment: Text.AlignLeft
                }
            }

            // The seasons, filling the rest of the column.
            Flickable {
                id: seasonFlick
                objectName: "seriesSeasons"
                anchors.top: info.bottom
                anchors.topMargin: 14
                anchors.bottom: parent.bottom
                width: parent.width
                visible: page.st.seasons.length > 0
                clip: true
                contentWidth: width
                contentHeight: seasonColumn.height + 16
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: seasonColumn
                    x: 6
                    y: 6
                    width: parent.width - 12
                    spacing: 8
                    Repeater {
                        model: page.st.seasons
                        delegate: FocusGlow {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: "seasonRow_" + index
                            width: seasonColumn.width
                            height: 52
                            radius: 10
                            glowColor: page.accent
                            onActivate: page.st.selectSeason(row.index)

                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: row.modelData.selected ? "#1A00D4FF" : "#0DFFFFFF"
                                border.width: row.modelData.selected ? 1.5 : 0
                                border.color: page.accent
                            }
                            Row {
                                anchors.left: parent.left
                                anchors.leftMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 12
                                // A folder.
                                Item {
                                    width: 22
                                    height: 18
                                    anchors.verticalCenter: parent.verticalCenter
                                    readonly property color ink: row.modelData.selected ? page.accent : page.muted
                                    Rectangle { x: 0; y: 0; width: 10; height: 6; radius: 2; color: parent.ink }
                                    Rectangle { x: 0; y: 3; width: 22; height: 15; radius: 3; color: parent.ink }
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: row.width - 14 - 22 - 12 - countBadge.width - 28
                                    text: row.modelData.label
                                    textFormat: Text.PlainText
                                    color: row.modelData.selected ? "white" : "#D1D5DB"
                                    font.pixelSize: 16
                                    font.bold: row.modelData.selected
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignLeft
                                }
                            }
                            Text {
                                id: countBadge
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                text: String(row.modelData.count)
                                textFormat: Text.PlainText
                                color: page.muted
                                font.pixelSize: 14
                            }
                        }
                    }
                }
            }
        }

        // ---- right column -------------------------------------------------
        Item {
            id: right
            objectName: "seriesRightColumn"
            anchors.left: left.right
            anchors.leftMargin: 36
            anchors.right: parent.right
            anchors.rightMargin: 32
            anchors.top: parent.top
            anchors.topMargin: 28
            anchors.bottom: parent.bottom

            // Loading.
            Column {
                objectName: "seriesLoading"
                anchors.centerIn: parent
                visible: page.st.loading
                spacing: 18
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: page.st.loading
                    width: 56
                    height: 56
                    palette.dark: page.accent
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.st.loadingText
                    textFormat: Text.PlainText
                    color: page.muted
                    font.pixelSize: 18
                }
            }

            // The error with its retry.
            Column {
                objectName: "seriesError"
                anchors.centerIn: parent
                width: Math.min(parent.width, 640)
                visible: !page.st.loading && page.st.errorText !== ""
                spacing: 18
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "\u26A0"
                    color: "#EF4444"
                    font.pixelSize: 44
                }
                Text {
                    objectName: "seriesErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.st.errorText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                }
                FocusTile {
                    id: retryButton
                    objectName: "seriesRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    focusNode: page.st.retryNode
                    radius: 12
                    width: Math.max(180, retryRow.implicitWidth + 48)
                    height: 52
                    onTap: page.st.retry()
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "#1A3B82F6"
                        border.width: 1
                        border.color: "#803B82F6"
                    }
                    Row {
                        id: retryRow
                        anchors.centerIn: parent
                        spacing: 10
                        Text { text: "\u27F3"; color: "white"; font.pixelSize: 20 }
                        Text {
                            text: page.st.retryLabel
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 17
                            font.bold: true
                        }
                    }
                }
            }

            // The episodes of the selected season.
            Item {
                id: episodesView
                objectName: "seriesEpisodes"
                anchors.fill: parent
                visible: page.st.showEpisodes

                Row {
                    id: header
                    anchors.left: parent.left
                    anchors.top: parent.top
                    height: 48
                    spacing: 14
                    Text {
                        objectName: "seriesEpisodesHeader"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.st.headerText
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 26
                        font.bold: true
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: countText.implicitWidth + 18
                        height: 26
                        radius: 13
                        color: "#2600D4FF"
                        Text {
                            id: countText
                            objectName: "seriesEpisodeCount"
                            anchors.centerIn: parent
                            text: String(page.st.episodeCount)
                            textFormat: Text.PlainText
                            color: page.accent
                            font.pixelSize: 14
                            font.bold: true
                        }
                    }
                }

                Flickable {
                    id: flick
                    objectName: "episodeGridView"
                    anchors.top: header.bottom
                    anchors.topMargin: 14
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    clip: true
                    contentWidth: width
                    contentHeight: grid.height + 24
                    boundsBehavior: Flickable.StopAtBounds
                    // The first layout with the tiles places the grid at the
                    // current episode.
                    function place() {
                        if (page.st.gridPlaced || !episodesView.visible || width <= 0 || height <= 0
                                || tiles.count === 0 || tiles.count !== page.st.episodeCount
                                || grid.height < Math.ceil(tiles.count / 4) * grid.tileHeight)
                            return
                        contentY = Math.max(0, Math.min(page.st.placeGrid(width),
                                                        contentHeight - height))
                    }
                    onWidthChanged: place()
                    onHeightChanged: place()
                    onContentHeightChanged: place()
                    Connections {
                        target: episodesView
                        function onVisibleChanged() { flick.place() }
                    }

                    Grid {
                        id: grid
                        objectName: "episodeGrid"
                        readonly property real tileWidth: (flick.width - 14 * 3) / 4
                        readonly property real tileHeight: tileWidth / 1.4
                        width: flick.width
                        columns: 4
                        spacing: 14

                        Repeater {
                            id: tiles
                            objectName: "episodeTiles"
                            model: page.st.episodes
                            delegate: FocusGlow {
                                id: tile
                                required property var modelData
                                required property int index
                                objectName: "episodeTile_" + index
                                width: grid.tileWidth
                                height: grid.tileHeight
                                radius: 12
                                glowColor: page.accent
                                focusNode: index === page.st.focusIndex ? page.st.episodeNode : null
                                autofocus: index === page.st.focusIndex
                                onActivate: page.st.playEpisode(tile.index)

                                Rectangle {
                                    anchors.fill: parent
                                    radius: 12
                                    color: "#0FFFFFFF"
                                }
                                Rectangle {
                                    objectName: "episodeBadge"
                                    y: 12
                                    width: badgeText.implicitWidth + 14
                                    height: 24
                                    radius: 7
                                    color: "#2600D4FF"
                                    anchors.left: parent.left
                                    anchors.leftMargin: 12
                                    Text {
                                        id: badgeText
                                        anchors.centerIn: parent
                                        text: tile.modelData.badge
                                        textFormat: Text.PlainText
                                        color: page.accent
                                        font.pixelSize: 13
                                        font.bold: true
                                    }
                                }
                                Column {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 12
                                    spacing: 4
                                    Text {
                                        objectName: "episodeName"
                                        width: parent.width
                                        text: tile.modelData.name
                                        textFormat: Text.PlainText
                                        color: tile.modelData.hasLink ? "white" : page.muted
                                        font.pixelSize: 16
                                        font.bold: true
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                    Text {
                                        width: parent.width
                                        text: tile.modelData.category
                                        textFormat: Text.PlainText
                                        color: page.muted
                                        font.pixelSize: 13
                                        elide: Text.ElideRight
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The one-button message over the page.
    FocusScope {
        id: messageLayer
        objectName: "seriesMessage"
        anchors.fill: parent
        visible: page.st.message !== ""
        Focus.label: "seriesMessage"

        Rectangle {
            anchors.fill: parent
            color: "#99000000"
        }
        // Clicks outside the card dismiss it, inside it they stay.
        MouseArea {
            anchors.fill: parent
            onClicked: page.st.dismissMessage()
        }
        Rectangle {
            id: card
            anchors.centerIn: parent
            width: Math.min(parent.width - 96, 560)
            height: messageColumn.implicitHeight + 56
            radius: 16
            color: "#12121F"
            border.width: 1
            border.color: "#6600D4FF"
            MouseArea { anchors.fill: parent }
            Column {
                id: messageColumn
                anchors.centerIn: parent
                width: parent.width - 56
                spacing: 24
                Text {
                    objectName: "seriesMessageText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.st.message
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                }
                FocusTile {
                    objectName: "seriesMessageOk"
                    anchors.horizontalCenter: parent.horizontalCenter
                    focusNode: page.st.messageNode
                    width: 140
                    height: 48
                    radius: 12
                    onTap: page.st.dismissMessage()
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "#2600D4FF"
                        border.width: 1
                        border.color: "#8000D4FF"
                    }
                    Text {
                        anchors.centerIn: parent
                        text: page.st.okLabel
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 17
                        font.bold: true
                    }
                }
            }
        }
    }
}
