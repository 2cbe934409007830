import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player
import Vexo.Subtitles

// The audio track sheet: "Automatic" and the stream's audio tracks.
PlayerSheetFrame {
    id: root
    objectName: "audioSheet"
    property PlayerScreenState screenState: null

    Row {
        anchors.left: parent.left
        height: 40
        spacing: 10
        Text { text: "\u266B"; color: "#00D4FF"; font.pixelSize: 20; anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "audioTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: Tr.tr("audio.title")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 19
            font.bold: true
        }
    }
    Repeater {
        model: root.sheet ? root.sheet.rows : []
        TrackChoiceRow {
            required property var modelData
            required property int index
            objectName: "audioRow" + index
            label: modelData.label
            selected: modelData.selected
            flag: modelData.flag
            onTap: root.sheet.choose(index)
        }
    }
    Text {
        objectName: "audioNone"
        visible: root.sheet && root.sheet.noTracks
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Tr.tr("audio.none")
        textFormat: Text.PlainText
        color: "#9CA3AF"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
}
