import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vexo.Focus
import Vexo.I18n
import Vexo.Portal
import Vexo.Shell

// The update dialog (UpdateDialogState): it starts its one check when it
// opens, then shows the spinner, the download with its bar (running without
// a value while nothing is known), the up-to-date or failure text, or the
// found release with its size and notes (plain text) and an installation
// error in red under it. The first button closes and has the first focus;
// the second installs or opens the download page.
Item {
    id: frame
    objectName: "updateDialogFrame"

    property UpdateDialogState screenState: null
    readonly property alias popup: popup
    signal finished()

    anchors.fill: parent

    Connections {
        target: frame.screenState
        function onCloseRequested() { popup.close() }
    }
    onScreenStateChanged: if (!screenState) popup.close()
    Component.onCompleted: Qt.callLater(() => popup.open())

    component DialogButton: FocusTile {
        id: button
        property string text
        property color accent: "#00D4FF"
        property bool panelControl: true
        height: 44
        width: Math.max(120, label.implicitWidth + 40)
        radius: 10
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: Qt.rgba(button.accent.r, button.accent.g, button.accent.b, 0.12)
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            color: button.accent
            font.pixelSize: 15
            font.bold: true
        }
    }

    Popup {
        id: popup
        objectName: "updateDialog"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        focus: true
        padding: 24
        width: 480
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
        background: Rectangle {
            radius: 16
            color: "#141423"
            border.width: 1
            border.color: Qt.rgba(0, 0.83, 1, 0.35)
        }
        onOpened: {
            if (frame.screenState)
                frame.screenState.opened()
            Qt.callLater(() => { if (popup.opened) firstButton.node.requestFocus() })
        }
        onClosed: {
            if (frame.screenState)
                frame.screenState.close()
            frame.finished()
        }

        contentItem: FocusScope {
            id: scope
            implicitHeight: column.implicitHeight
            LayoutMirroring.enabled: RootState.rightToLeft
            LayoutMirroring.childrenInherit: true
            readonly property UpdateDialogState st: frame.screenState
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Back) {
                    event.accepted = true
                    popup.close()
                    return
                }
                // The two buttons, in reading order.
                if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right) && secondButton.visible) {
                    const forward = (event.key === Qt.Key_Right) !== scope.LayoutMirroring.enabled
                    ;(forward ? secondButton : firstButton).node.requestFocus()
                    event.accepted = true
                }
            }

            Column {
                id: column
                width: parent.width
                spacing: 16

                Row {
                    spacing: 10
                    width: parent.width
                    PanelIcon { id: titleIcon; name: "update"; color: "#00D4FF"; size: 22; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "updateTitle"
                        width: parent.width - titleIcon.width - parent.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignLeft
                        text: Tr.tr("upd.title")
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 17
                        font.bold: true
                    }
                }

                // Checking.
                Row {
                    objectName: "updateChecking"
                    visible: scope.st !== null && scope.st.body === "checking"
                    spacing: 12
                    // An 18 px spinner: a faint ring with a turning dot.
                    Item {
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        Rectangle {
                            anchors.fill: parent
                            radius: 9
                            color: "transparent"
                            border.width: 2
                            border.color: Qt.rgba(0, 0.83, 1, 0.25)
                        }
                        Item {
                            anchors.fill: parent
                            RotationAnimator on rotation {
                                from: 0
                                to: 360
                                duration: 900
                                loops: Animation.Infinite
                                running: scope.st !== null && scope.st.checking
                            }
                            Rectangle { x: 6; y: 0; width: 6; height: 6; radius: 3; color: "#00D4FF" }
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: scope.st ? scope.st.statusText : ""
                        textFormat: Text.PlainText
                        color: "#D1D5DB"
                        font.pixelSize: 14
                    }
                }

                // Downloading.
                Column {
                    objectName: "updateDownloading"
                    visible: scope.st !== null && scope.st.body === "downloading"
                    width: parent.width
                    spacing: 10
                    Text {
                        objectName: "updateProgressText"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: scope.st ? scope.st.statusText : ""
                        textFormat: Text.PlainText
                        color: "#D1D5DB"
                        font.pixelSize: 14
                    }
                    ProgressBar {
                        id: bar
                        objectName: "updateProgress"
                        width: parent.width
                        height: 8
                        from: 0
                        to: 1
                        value: scope.st ? scope.st.progress : 0
                        indeterminate: scope.st !== null && scope.st.indeterminate
                        background: Rectangle { implicitHeight: 8; radius: 4; color: Qt.rgba(1, 1, 1, 0.1) }
                        contentItem: Item {
                            implicitHeight: 8
                            clip: true
                            Rectangle {
                                visible: !bar.indeterminate
                                width: bar.visualPosition * parent.width
                                height: parent.height
                                radius: 4
                                color: "#00D4FF"
                            }
                            Rectangle {
                                id: runner
                                visible: bar.indeterminate
                                width: parent.width * 0.3
                                height: parent.height
                                radius: 4
                                color: "#00D4FF"
                                XAnimator on x {
                                    running: bar.indeterminate && bar.visible
                                    from: -runner.width
                                    to: bar.width
                                    duration: 1200
                                    loops: Animation.Infinite
                                }
                            }
                        }
                    }
                }

                // Up to date, or the failure of the check.
                Text {
                    objectName: "updateMessage"
                    visible: scope.st !== null && scope.st.body === "message" && text !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: scope.st ? scope.st.statusText : ""
                    textFormat: Text.PlainText
                    color: "#9CA3AF"
                    font.pixelSize: 14
                    lineHeight: 1.6
                    wrapMode: Text.Wrap
                }

                // The found release.
                Column {
                    objectName: "updateFound"
                    visible: scope.st !== null && scope.st.body === "found"
                    width: parent.width
                    spacing: 8
                    Text {
                        objectName: "updateFoundText"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: scope.st ? scope.st.foundText : ""
                        textFormat: Text.PlainText
                        color: "#10B981"
                        font.pixelSize: 15
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "updateSize"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: scope.st ? scope.st.sizeText : ""
                        textFormat: Text.PlainText
                        color: "#9CA3AF"
                        font.pixelSize: 13
                    }
                    Text {
                        objectName: "updateNotes"
                        visible: text !== ""
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: scope.st ? scope.st.notes : ""
                        textFormat: Text.PlainText
                        color: "#D1D5DB"
                        font.pixelSize: 14
                        lineHeight: 1.4
                        wrapMode: Text.Wrap
                    }
                }

                // An installation error under the release.
                Text {
                    objectName: "updateError"
                    visible: text !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: scope.st ? scope.st.errorText : ""
                    textFormat: Text.PlainText
                    color: "#EF4444"
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }

                Row {
                    anchors.right: parent.right
                    spacing: 12
                    DialogButton {
                        id: firstButton
                        objectName: "updateFirstButton"
                        text: scope.st ? scope.st.firstButtonLabel : ""
                        accent: "#9CA3AF"
                        onTap: popup.close()
                    }
                    DialogButton {
                        id: secondButton
                        objectName: "updateSecondButton"
                        visible: scope.st !== null && scope.st.secondButtonLabel !== ""
                        text: scope.st ? scope.st.secondButtonLabel : ""
                        accent: "#10B981"
                        onTap: scope.st.pressSecond()
                        // Gone while focused (the download started): the
                        // first button takes the focus.
                        onVisibleChanged: if (!visible && activeFocus) firstButton.node.requestFocus()
                    }
                }
            }
        }
    }
}
