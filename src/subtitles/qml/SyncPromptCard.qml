import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player
import Vexo.Subtitles

// The sync question over the video: the question, the subtitle's title and
// three chips (yes, no, later). Its keys are the player's (Left and Right
// move between the chips, a back key answers later); a chip's activation
// answers.
Item {
    id: card
    objectName: "syncPromptCard"
    required property PlayerScreenState st
    required property PlayerSubtitles subs

    width: parent ? parent.width : 560
    height: column.implicitHeight + 32

    component Chip: FocusTile {
        id: chip
        property string icon
        property string label
        property color tone
        property int answer
        radius: 10
        implicitWidth: row.implicitWidth + 32
        implicitHeight: 44
        onTap: card.subs.answerSync(chip.answer)
        Rectangle {
            anchors.fill: parent
            radius: chip.radius
            color: Qt.rgba(chip.tone.r, chip.tone.g, chip.tone.b, 0.16)
            border.width: 1
            border.color: Qt.rgba(chip.tone.r, chip.tone.g, chip.tone.b, 0.5)
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Text {
                text: chip.icon
                color: chip.tone
                font.pixelSize: 16
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: chip.label
                textFormat: Text.PlainText
                color: chip.tone
                font.pixelSize: 15
                font.weight: 600
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "#F00A0A12"
        border.width: 1
        border.color: Qt.rgba(0, 0.83, 1, 0.45)
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10
        Text {
            objectName: "syncPromptQuestion"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Tr.tr("sub.syncQuestion")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.bold: true
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "syncPromptTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.subs.syncPromptTitle
            textFormat: Text.PlainText
            color: "#B0B0C0"
            font.pixelSize: 13
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Chip {
                objectName: "syncYes"
                focusNode: card.st.subtitleFocusNode("sync-yes")
                icon: "\u2713"
                label: Tr.tr("sub.syncYes")
                tone: "#10B981"
                answer: 0
            }
            Chip {
                objectName: "syncNo"
                focusNode: card.st.subtitleFocusNode("sync-no")
                icon: "\u2715"
                label: Tr.tr("sub.syncNo")
                tone: "#EF4444"
                answer: 1
            }
            Chip {
                objectName: "syncLater"
                focusNode: card.st.subtitleFocusNode("sync-later")
                icon: "\u23F1"
                label: Tr.tr("sub.syncLater")
                tone: "#9CA3AF"
                answer: 2
            }
        }
    }
}
