import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player

// The player page: its layers from the bottom up (video, picture-mode badge,
// loading, error, debug panel, controls, resume question, channel panel).
// Every decision is the screen state's; this file lays out and binds. The
// page itself takes focus (it is no focus scope): its node's key handler is
// the player's key bindings.
Item {
    id: root
    required property PlayerScreenState screenState
    readonly property PlayerScreenState st: screenState
    readonly property bool errorShown: st.errorMessage.length > 0
    readonly property color accent: "#00D4FF"
    // The controls overlay is up: it shows the title in its top row and the
    // play button at the centre.
    readonly property bool controlsShown: !errorShown && st.controls !== null && st.controls.visible
                                          && !st.positionAdjustMode

    Focus.node: st.mainFocusNode
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    readonly property real videoAspect: st.videoWidth > 0 && st.videoHeight > 0
                                        ? st.videoWidth / st.videoHeight : 16 / 9

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    // 1. The video, sized by the fit mode, scaled about its centre, clipped.
    Item {
        id: videoLayer
        anchors.fill: parent
        clip: true
        MpvVideo {
            id: video
            objectName: "playerVideo"
            anchors.centerIn: parent
            readonly property real containWidth: Math.min(root.width, root.height * root.videoAspect)
            readonly property real coverWidth: Math.max(root.width, root.height * root.videoAspect)
            width: root.st.fitMode === "fill" ? root.width
                 : root.st.fitMode === "cover" ? coverWidth : containWidth
            height: root.st.fitMode === "fill" ? root.height : width / root.videoAspect
            scale: root.st.pictureScale
            engine: root.st.engine
            videoSize: root.st.videoSize
        }
    }

    // The on-video subtitles: the subtitle side's layer over the picture
    // area, under every other layer.
    Loader {
        id: subtitleLayer
        objectName: "playerSubtitleLayer"
        anchors.fill: parent
        active: root.st.subtitleLayerView.toString().length > 0
        Component.onCompleted: if (active) setSource(root.st.subtitleLayerView, { "screenState": root.st })
    }

    // 2. The picture-mode badge.
    Rectangle {
        objectName: "playerBadge"
        visible: root.st.badgeText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 120
        width: badgeLabel.implicitWidth + 40
        height: badgeLabel.implicitHeight + 20
        radius: 12
        color: "#E60A0A12"
        border.width: 1.5
        border.color: root.accent
        Text {
            id: badgeLabel
            anchors.centerIn: parent
            text: root.st.badgeText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
            font.bold: true
        }
    }

    // 4. Loading.
    Rectangle {
        objectName: "playerLoading"
        anchors.fill: parent
        visible: root.st.loading && !root.errorShown
        color: "#DD000000"
        Column {
            objectName: "playerLoadingColumn"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            // Under the controls' centre button (70 px high) while they are up.
            anchors.verticalCenterOffset: root.controlsShown ? 35 + 24 + height / 2 : 0
            spacing: 16
            Item {
                id: spinner
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 5
                    border.color: Qt.rgba(0, 0.83, 1, 0.25)
                }
                Rectangle {
                    width: 12
                    height: 12
                    radius: 6
                    color: root.accent
                    x: parent.width / 2 - 6
                    y: -1
                }
                RotationAnimation on rotation {
                    running: spinner.visible
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                }
            }
            Text {
                objectName: "playerLoadingText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.st.loadingText
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
            }
        }
        Text {
            objectName: "playerTitle"
            // The controls' top row shows the title while they are up.
            visible: !root.controlsShown
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 24
            color: "white"
            font.pixelSize: 22
            textFormat: Text.PlainText
            text: root.st.title
        }
    }

    // A button of the error overlay: icon and label in its colour over a
    // tint of it.
    component OverlayButton: FocusTile {
        id: button
        property string icon
        property string label
        property color tone: root.accent
        radius: 10
        width: row.implicitWidth + 36
        height: 48
        Rectangle {
            anchors.fill: parent
            radius: button.radius
            color: Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.15)
            border.width: 1
            border.color: Qt.rgba(button.tone.r, button.tone.g, button.tone.b, 0.4)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: button.icon
                color: button.tone
                font.pixelSize: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: button.label
                textFormat: Text.PlainText
                color: button.tone
                font.pixelSize: 15
                font.weight: 600
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // 5. The error and what to do about it.
    Rectangle {
        id: errorLayer
        objectName: "playerErrorLayer"
        anchors.fill: parent
        visible: root.errorShown
        enabled: visible && !root.st.channelPanelOpen
        color: "#DD000000"
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 760)
            spacing: 16
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\u26A0"
                color: "#EF4444"
                font.pixelSize: 48
            }
            Text {
                objectName: "playerError"
                width: parent.width
                visible: root.errorShown
                color: "white"
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: root.st.errorMessage
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                OverlayButton {
                    objectName: "playerRetryButton"
                    focusNode: root.st.retryFocusNode
                    icon: "\u21BB"
                    label: Tr.tr("player.retryBig")
                    tone: "#3B82F6"
                    onTap: root.st.retry()
                }
                OverlayButton {
                    objectName: "playerCopyButton"
                    icon: "\u2398"
                    label: Tr.tr("player.copyUrl")
                    tone: root.accent
                    onTap: root.st.copyStreamLink()
                }
                OverlayButton {
                    objectName: "playerBackButton"
                    icon: Tr.rtl ? "\u2192" : "\u2190"
                    label: Tr.tr("player.backBig")
                    tone: "#8B5CF6"
                    onTap: root.st.leavePlayer()
                }
            }
        }
    }

    // 6. The debug panel.
    Rectangle {
        objectName: "playerDebugPanel"
        visible: root.st.debugPanelShown
        x: 16 // the left edge in either reading direction
        y: 16
        width: 420
        height: debugColumn.implicitHeight + 24
        radius: 10
        color: Qt.rgba(0.02, 0.02, 0.03, 0.95)
        border.width: 1
        border.color: "#10B981"
        Column {
            id: debugColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 4
            Row {
                width: parent.width
                spacing: 8
                Text { text: "\u2699"; color: "#10B981"; font.pixelSize: 14 }
                Text {
                    text: Tr.tr("player.debugPanel")
                    textFormat: Text.PlainText
                    color: "#10B981"
                    font.pixelSize: 14
                    font.bold: true
                    width: parent.width - 60
                }
                Text {
                    text: "\u2715"
                    color: "#9CA3AF"
                    font.pixelSize: 14
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -6
                        onClicked: root.st.toggleDebugPanel()
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.12) }
            Repeater {
                model: root.st.debugRows.length / 2
                Row {
                    required property int index
                    width: debugColumn.width
                    LayoutMirroring.enabled: false
                    Text {
                        width: 70
                        text: root.st.debugRows[index * 2] + ":"
                        textFormat: Text.PlainText
                        color: "#9CA3AF"
                        font.pixelSize: 11
                    }
                    Text {
                        objectName: "playerDebugValue"
                        width: parent.width - 70
                        text: root.st.debugRows[index * 2 + 1]
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 11
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }
            }
            Item { width: 1; height: 4 }
            Rectangle {
                width: copyRow.implicitWidth + 16
                height: 24
                radius: 6
                color: Qt.rgba(0, 0.83, 1, 0.15)
                border.color: Qt.rgba(0, 0.83, 1, 0.4)
                Row {
                    id: copyRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text { text: "\u2398"; color: root.accent; font.pixelSize: 11 }
                    Text {
                        text: Tr.tr("player.copyUrl")
                        textFormat: Text.PlainText
                        color: root.accent
                        font.pixelSize: 11
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.st.copyStreamLink()
                }
            }
        }
    }

    // 7. The controls overlay, while no error shows.
    Loader {
        id: controlsLoader
        objectName: "playerControlsLoader"
        anchors.fill: parent
        active: !root.errorShown && root.st.controls !== null
        visible: !root.st.positionAdjustMode
        sourceComponent: PlayerControlsOverlay { st: root.st }
    }

    // The subtitle layers (sync question, position-adjust bar, release
    // picker) of the subtitle subsystem, when there is one.
    Loader {
        objectName: "playerSubtitleLayerLoader"
        anchors.fill: parent
        active: root.st.subtitleLayerUrl.toString() !== ""
        source: root.st.subtitleLayerUrl
        onLoaded: item.st = Qt.binding(() => root.st)
    }

    // 10. The channel panel over a scrim that closes it.
    Item {
        objectName: "playerPanelLayer"
        anchors.fill: parent
        visible: root.st.channelPanelOpen && root.st.channelPanel !== null
        Rectangle {
            anchors.left: parent.left
            anchors.right: panelLoader.left
            height: parent.height
            color: Qt.rgba(0, 0, 0, 0.5)
            MouseArea {
                anchors.fill: parent
                onClicked: root.st.closeChannelPanel()
            }
        }
        Loader {
            id: panelLoader
            anchors.right: parent.right
            width: 320
            height: parent.height
            active: root.st.channelPanel !== null
            sourceComponent: PlayerChannelPanel {
                st: root.st
                ps: root.st.channelPanel
                height: panelLoader.height
            }
        }
    }

    // The resume question.
    Loader {
        objectName: "playerResumeLoader"
        anchors.fill: parent
        active: root.st.resumeDialogShown
        sourceComponent: ResumeDialog { st: root.st }
    }

    // The open sheet (subtitles, audio), over everything but the floating
    // messages; its view gets the sheet's state as `sheet`.
    Loader {
        id: sheetLayer
        objectName: "playerSheetLayer"
        anchors.fill: parent
        z: 1
        function reload() {
            if (root.st.sheet !== null && root.st.sheetView.toString().length > 0)
                setSource(root.st.sheetView, { "sheet": root.st.sheet, "screenState": root.st })
            else
                source = ""
        }
        Connections {
            target: root.st
            function onSheetChanged() { sheetLayer.reload() }
        }
        Component.onCompleted: reload()
    }

    // Floating messages ("Link copied", the subtitle delay), above the
    // controls' bottom section while the controls are up.
    Rectangle {
        objectName: "playerFloating"
        visible: root.st.floatingMessage.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.controlsShown && controlsLoader.item
                              ? Math.max(48, controlsLoader.item.bottomSectionHeight + 16) : 48
        z: 2
        width: floatingText.implicitWidth + 32
        height: floatingText.implicitHeight + 18
        radius: 10
        color: "#FF0A0A12"
        Text {
            id: floatingText
            anchors.centerIn: parent
            text: root.st.floatingMessage
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
        }
    }
}
