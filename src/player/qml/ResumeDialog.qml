import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player

// The resume question: continue from the stored position or start over.
FocusScope {
    id: dialog
    required property PlayerScreenState st
    readonly property color accent: "#00D4FF"

    Keys.onPressed: (event) => { event.accepted = dialog.st.handleResumeDialogKey(event.key) }

    // The barrier: not closed by a click outside.
    Rectangle {
        anchors.fill: parent
        color: "#8A000000"
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 48)
        height: column.implicitHeight + 48
        radius: 18
        color: "#FF0A0A12"
        border.width: 1.5
        border.color: Qt.rgba(0, 0.83, 1, 0.55)

        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 14
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: Tr.tr("player.resumeTitle")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
            Text {
                width: parent.width
                text: dialog.st.resumeTitle
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                color: "#B0B0C0"
                font.pixelSize: 14
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Rectangle {
                width: parent.width
                height: 5
                radius: 2.5
                color: Qt.rgba(1, 1, 1, 0.12)
                LayoutMirroring.enabled: false
                Rectangle {
                    height: parent.height
                    radius: 2.5
                    color: dialog.accent
                    width: dialog.st.resumeDialogDuration < 1 ? 0
                         : parent.width * Math.max(0, Math.min(1, dialog.st.resumeDialogPosition / dialog.st.resumeDialogDuration))
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                LayoutMirroring.enabled: false
                text: dialog.st.resumeTimeText(dialog.st.resumeDialogPosition) + " / "
                      + dialog.st.resumeTimeText(dialog.st.resumeDialogDuration)
                color: "#6B7280"
                font.pixelSize: 12
            }
            Row {
                width: parent.width
                spacing: 12
                FocusTile {
                    id: continueButton
                    objectName: "resumeContinueButton"
                    focusNode: dialog.st.resumeContinueFocusNode
                    width: (parent.width - 12) / 2
                    height: 52
                    radius: 12
                    onTap: dialog.st.answerResume(1)
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Qt.rgba(0, 0.83, 1, 0.16)
                        border.width: 1
                        border.color: Qt.rgba(0, 0.83, 1, 0.8)
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Text { text: "\u25B6"; color: dialog.accent; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: Tr.trArgs("player.resumeContinue", { "t": dialog.st.resumeTimeText(dialog.st.resumeDialogPosition) })
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 16
                            font.weight: 600
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                FocusTile {
                    objectName: "resumeStartOverButton"
                    width: (parent.width - 12) / 2
                    height: 52
                    radius: 12
                    onTap: dialog.st.answerResume(0)
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "transparent"
                        border.width: 1
                        border.color: Qt.rgba(0.69, 0.69, 0.75, 0.35)
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Text { text: "\u21BB"; color: "#B0B0C0"; font.pixelSize: 16; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: Tr.tr("player.resumeStartOver")
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 16
                            font.weight: 600
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }
}
