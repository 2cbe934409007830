import QtQuick
import Vexo.Player
import Vexo.Subtitles

// The flow's layers over the video: the sync question, the position-adjust
// bar and the release picker. The player page loads this file (the
// application registers it) and hands in its state.
Item {
    id: subtitleLayer
    objectName: "playerSubtitleLayer"
    property PlayerScreenState st: null
    readonly property PlayerSubtitles subs: st ? st.subtitles : null
    visible: subs !== null

    Loader {
        objectName: "syncPromptLoader"
        active: subtitleLayer.subs !== null && subtitleLayer.subs.syncPromptVisible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: (subtitleLayer.subs ? subtitleLayer.subs.liftLevel : 0) * 0.05 * subtitleLayer.height + 124
        width: Math.min(560, subtitleLayer.width - 32)
        sourceComponent: SyncPromptCard {
            st: subtitleLayer.st
            subs: subtitleLayer.subs
        }
    }

    Loader {
        objectName: "positionAdjustLoader"
        active: subtitleLayer.subs !== null && subtitleLayer.subs.positionAdjustActive
        y: 20
        width: parent.width
        sourceComponent: PositionAdjustBar {
            st: subtitleLayer.st
            subs: subtitleLayer.subs
        }
    }

    Loader {
        id: pickerLoader
        active: subtitleLayer.subs !== null
        sourceComponent: ReleasePicker {
            subs: subtitleLayer.subs
        }
    }
    Connections {
        target: subtitleLayer.subs
        function onChanged() {
            const picker = pickerLoader.item
            if (!picker)
                return
            if (subtitleLayer.subs.releasePickerOpen && !picker.visible)
                picker.open()
            else if (!subtitleLayer.subs.releasePickerOpen && picker.visible)
                picker.close()
        }
    }
}
