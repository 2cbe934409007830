import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player

// The auto-hiding controls over the video: the top row, the centre
// play/pause button, the seek bar and the bottom row. Visibility, focus moves
// and seeking are the overlay state's; actions go to the screen state.
Item {
    id: overlay
    required property PlayerScreenState st
    readonly property PlayerControlsOverlayState c: st.controls
    readonly property color accent: "#00D4FF"
    readonly property bool vod: !st.liveItem
    // The height the bottom section takes up from the bottom edge.
    readonly property real bottomSectionHeight: bottom.height + bottom.anchors.bottomMargin

    // A click anywhere shows the controls (and passes on below).
    MouseArea {
        anchors.fill: parent
        propagateComposedEvents: true
        onPressed: (mouse) => { overlay.c.wakeControls(); mouse.accepted = false }
    }

    FocusScope {
        id: scope
        objectName: "playerControls"
        anchors.fill: parent
        Focus.node: overlay.c.scopeNode
        opacity: overlay.c.visible ? 1 : 0
        visible: opacity > 0
        // (Not while the resume question lies over the page: focus stays in it.)
        enabled: overlay.c.visible && !overlay.st.channelPanelOpen && !overlay.st.resumeDialogShown
        Behavior on opacity { NumberAnimation { duration: 300 } }
        onActiveFocusChanged: overlay.c.scopeFocusChanged()

        Connections {
            target: scope.Window.window
            function onActiveFocusItemChanged() { overlay.c.scopeFocusChanged() }
        }

        // Shading: dark at the top and the bottom edges.
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.7) }
                GradientStop { position: 0.25; color: "transparent" }
                GradientStop { position: 0.6; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
            }
        }

        // A square icon button of the top row.
        component TopButton: FocusTile {
            id: tb
            property string icon
            property color iconColor: "white"
            property string tip
            signal activated()
            radius: 10
            width: 44
            height: 44
            onTap: { tb.activated(); overlay.c.wakeControls() }
            Rectangle {
                anchors.fill: parent
                radius: tb.radius
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            Text {
                anchors.centerIn: parent
                text: tb.icon
                color: tb.iconColor
                font.pixelSize: 22
            }
        }

        // A button of the bottom row: icon over a label, or a seek step.
        component BottomButton: FocusTile {
            id: bb
            property string key
            property string icon
            property string label
            property bool seekStep: false
            signal activated()
            radius: 10
            width: seekStep ? 64 : Math.max(76, labelText.implicitWidth + 20)
            height: 64
            onTap: { bb.activated(); overlay.c.wakeControls() }
            Rectangle {
                anchors.fill: parent
                radius: bb.radius
                visible: bb.seekStep
                color: Qt.rgba(0, 0.83, 1, 0.15)
                border.width: 1
                border.color: Qt.rgba(0, 0.83, 1, 0.4)
            }
            Column {
                anchors.centerIn: parent
                spacing: 4
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: bb.icon
                    color: overlay.accent
                    font.pixelSize: bb.seekStep ? 20 : 24
                }
                Text {
                    id: labelText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: bb.label
                    textFormat: Text.PlainText
                    color: bb.seekStep ? "white" : "#D1D5DB"
                    font.pixelSize: 11
                }
            }
        }

        // 1. Top row.
        Item {
            id: topRow
            Focus.node: overlay.c.topRowNode
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 16
            height: 48
            readonly property real w: width

            TopButton {
                id: backButton
                objectName: "overlayBack"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                icon: Tr.rtl ? "\u2192" : "\u2190"
                tip: Tr.tr("player.backEsc")
                onActivated: overlay.st.leavePlayer()
            }
            Column {
                anchors.left: backButton.right
                anchors.leftMargin: 12
                anchors.right: rightGroup.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: overlay.st.title
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    width: parent.width
                    text: overlay.st.category
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Row {
                id: rightGroup
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    objectName: "overlayTime"
                    visible: overlay.vod && topRow.w >= 520
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlay.c.positionText + " / " + overlay.c.durationText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                    LayoutMirroring.enabled: false
                    rightPadding: 4
                }
                Rectangle {
                    objectName: "overlayQuality"
                    visible: topRow.w >= 420
                    anchors.verticalCenter: parent.verticalCenter
                    width: qualityText.implicitWidth + 16
                    height: 24
                    radius: 6
                    color: Qt.rgba(0.06, 0.73, 0.51, 0.15)
                    border.color: Qt.rgba(0.06, 0.73, 0.51, 0.4)
                    Text {
                        id: qualityText
                        anchors.centerIn: parent
                        text: overlay.st.qualityLabel
                        textFormat: Text.PlainText
                        color: "#10B981"
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
                Item { width: 4; height: 1 }
                TopButton {
                    objectName: "overlayFavorite"
                    focusNode: overlay.c.topFirstNode
                    icon: overlay.st.favorite ? "\u2665" : "\u2661"
                    iconColor: overlay.st.favorite ? "#EF4444" : "white"
                    tip: Tr.tr("player.favorite")
                    onActivated: overlay.st.toggleItemFavorite()
                }
                TopButton {
                    objectName: "overlayFit"
                    icon: overlay.st.fitMode === "fill" ? "\u2922" : overlay.st.fitMode === "cover" ? "\u25A3" : "\u25A2"
                    tip: "Video Fit: " + overlay.st.fitMode
                    onActivated: overlay.st.cyclePictureMode()
                }
                TopButton {
                    objectName: "overlayFullscreen"
                    icon: overlay.st.fullScreen ? "\u2199" : "\u26F6"
                    tip: Tr.tr("player.fullscreen")
                    onActivated: overlay.st.toggleFullScreen()
                }
            }
        }

        // 3. Centre button.
        FocusTile {
            id: centre
            objectName: "overlayCentre"
            focusNode: overlay.c.centreNode
            anchors.centerIn: parent
            width: 70
            height: 70
            radius: 35
            onTap: { overlay.st.playOrPause(); overlay.c.wakeControls() }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(0, 0, 0, 0.45)
                border.width: 2
                border.color: Qt.rgba(1, 1, 1, 0.5)
            }
            Text {
                anchors.centerIn: parent
                text: overlay.st.playing ? "\u275A\u275A" : "\u25B6"
                color: "white"
                font.pixelSize: overlay.st.playing ? 26 : 36
            }
        }

        // 5. Bottom section.
        Column {
            id: bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: overlay.vod ? 12 : 16
            anchors.rightMargin: overlay.vod ? 12 : 16
            anchors.bottomMargin: 16
            spacing: 12

            Column {
                width: parent.width
                visible: overlay.c.hasSeekBar
                spacing: 4
                Row {
                    width: parent.width
                    LayoutMirroring.enabled: false
                    Text {
                        id: posText
                        text: overlay.c.positionText
                        color: "white"
                        font.pixelSize: 13
                    }
                    Item { width: parent.width - posText.width - remText.width - durText.width - 8; height: 1 }
                    Text {
                        id: remText
                        text: overlay.c.remainingText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 13
                        rightPadding: 8
                        width: implicitWidth
                    }
                    Text {
                        id: durText
                        text: overlay.c.durationText
                        color: "white"
                        font.pixelSize: 13
                    }
                }
                // The seek bar.
                Item {
                    id: seekBar
                    objectName: "overlaySeekBar"
                    Focus.node: overlay.c.seekBarNode
                    activeFocusOnTab: true
                    width: parent.width
                    height: 36
                    LayoutMirroring.enabled: false
                    onActiveFocusChanged: overlay.c.setSeekBarFocused(activeFocus)
                    readonly property real w: width
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: overlay.c.seekBarFocused && overlay.c.keyNavigation ? Qt.rgba(0, 0.83, 1, 0.12) : "transparent"
                        border.width: overlay.c.seekBarFocused && overlay.c.keyNavigation ? 2 : 0
                        border.color: overlay.accent
                        Behavior on color { ColorAnimation { duration: 120 } }
                    }
                    Rectangle {
                        id: track
                        x: 0
                        width: parent.width
                        height: 6
                        radius: 3
                        anchors.verticalCenter: parent.verticalCenter
                        color: Qt.rgba(1, 1, 1, 0.2)
                        Rectangle {
                            visible: overlay.c.hovering && !overlay.c.dragging
                            width: overlay.c.hoverFraction * seekBar.w
                            height: parent.height
                            radius: 3
                            color: Qt.rgba(1, 1, 1, 0.3)
                        }
                        Rectangle {
                            width: overlay.c.displayFraction * seekBar.w
                            height: parent.height
                            radius: 3
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: overlay.accent }
                                GradientStop { position: 1; color: "#3B82F6" }
                            }
                        }
                    }
                    Rectangle {
                        id: thumb
                        width: 16
                        height: 16
                        radius: 8
                        color: overlay.accent
                        border.width: 2
                        border.color: "white"
                        anchors.verticalCenter: track.verticalCenter
                        x: Math.max(0, Math.min(seekBar.w - 16, overlay.c.displayFraction * seekBar.w - 8))
                        DragHandler {
                            target: null
                            xAxis.enabled: true
                            yAxis.enabled: false
                            property real lastX: 0
                            onActiveChanged: {
                                if (active) { lastX = centroid.position.x; overlay.c.startDrag() }
                                else overlay.c.endDrag()
                            }
                            onCentroidChanged: {
                                if (!active) return
                                overlay.c.moveDrag((centroid.position.x - lastX) / seekBar.w)
                                lastX = centroid.position.x
                            }
                        }
                    }
                    Rectangle {
                        objectName: "overlayBubble"
                        visible: overlay.c.bubbleShown
                        width: 56
                        height: 24
                        radius: 6
                        color: "#E60A0A12"
                        border.color: overlay.accent
                        x: Math.max(0, Math.min(seekBar.w - 56, overlay.c.bubbleFraction * seekBar.w - 28))
                        y: track.y + track.height - 22 - height
                        Text {
                            objectName: "overlayBubbleText"
                            anchors.centerIn: parent
                            text: overlay.c.bubbleText
                            color: "white"
                            font.pixelSize: 12
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        z: -1
                        hoverEnabled: true
                        onPressed: (mouse) => overlay.c.pressAt(mouse.x / seekBar.w)
                        onEntered: overlay.c.setHover(true, mouseX / seekBar.w)
                        onExited: overlay.c.setHover(false, 0)
                        onPositionChanged: (mouse) => overlay.c.setHover(true, mouse.x / seekBar.w)
                    }
                }
            }

            // The bottom row; live items show it on a card.
            Rectangle {
                id: rowCard
                width: Math.min(parent.width, bottomFlick.contentWidth + (overlay.vod ? 0 : 32))
                height: bottomRow.height + (overlay.vod ? 0 : 20)
                anchors.horizontalCenter: parent.horizontalCenter
                radius: 16
                color: overlay.vod ? "transparent" : Qt.rgba(0.04, 0.04, 0.07, 0.85)
                border.width: overlay.vod ? 0 : 1
                border.color: Qt.rgba(0, 0.83, 1, 0.35)
                Flickable {
                    id: bottomFlick
                    anchors.centerIn: parent
                    width: Math.min(rowCard.width - (overlay.vod ? 0 : 32), contentWidth)
                    height: bottomRow.height
                    contentWidth: bottomRow.width
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: bottomRow
                        objectName: "overlayBottomRow"
                        Focus.node: overlay.c.bottomRowNode
                        spacing: overlay.vod ? 12 : 16
                        BottomButton {
                            key: "seek-30"; visible: overlay.c.hasSeekBar; seekStep: true
                            icon: "\u21BA"; label: "-30s"
                            onActivated: overlay.c.jumpBy(-30)
                        }
                        BottomButton {
                            key: "seek-10"; visible: overlay.c.hasSeekBar; seekStep: true
                            icon: "\u21BA"; label: "-10s"
                            onActivated: overlay.c.jumpBy(-10)
                        }
                        BottomButton {
                            key: "prev"; objectName: "overlayPrev"
                            icon: Tr.rtl ? "\u23ED" : "\u23EE"; label: Tr.tr("player.prev")
                            onActivated: overlay.st.previousItem()
                        }
                        BottomButton {
                            key: "retry"; objectName: "overlayRetry"
                            icon: "\u21BB"; label: Tr.tr("player.retryShort")
                            onActivated: overlay.st.retry()
                        }
                        BottomButton {
                            key: "channels"; objectName: "overlayChannels"
                            focusNode: overlay.c.bottomFirstNode
                            icon: "\u2630"; label: Tr.tr("player.channels")
                            onActivated: overlay.st.toggleChannelPanel()
                        }
                        BottomButton {
                            key: "subtitles"; objectName: "overlaySubtitles"; visible: overlay.vod
                            icon: "\u33C4"; label: Tr.tr("player.subtitles")
                            onActivated: overlay.st.openSubtitleSheet()
                        }
                        BottomButton {
                            key: "audio"; objectName: "overlayAudio"; visible: overlay.vod
                            icon: "\u2261"; label: Tr.tr("player.audioDub")
                            onActivated: overlay.st.openAudioSheet()
                        }
                        BottomButton {
                            key: "next"; objectName: "overlayNext"
                            icon: Tr.rtl ? "\u23EE" : "\u23ED"; label: Tr.tr("player.next")
                            onActivated: overlay.st.nextItem()
                        }
                        BottomButton {
                            key: "seek+10"; visible: overlay.c.hasSeekBar; seekStep: true
                            icon: "\u21BB"; label: "+10s"
                            onActivated: overlay.c.jumpBy(10)
                        }
                        BottomButton {
                            key: "seek+30"; visible: overlay.c.hasSeekBar; seekStep: true
                            icon: "\u21BB"; label: "+30s"
                            onActivated: overlay.c.jumpBy(30)
                        }
                    }
                }
            }
        }
    }
}
