import QtQuick
import Vexo.Player
import Vexo.Subtitles

// The flow's layers over the video: the sync question, the position-adjust
// bar and the release picker. The player page loads this file (the
// application registers it) and hands in its state.
Item {
    id: layer
    objectName: "playerSubtitleLayer"
    property PlayerScreenState st: null
    readonly property PlayerSubtitles subs: st ? st.subtitles : null
    visible: subs !== null

    Loader {
        objectName: "syncPromptLoader"
        active: layer.subs !== null && layer.subs.syncPromptVisible
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: (layer.subs ? layer.subs.liftLevel : 0) * 0.05 * layer.height + 124
        width: Math.min(560, layer.width - 32)
        sourceComponent: SyncPromptCard {
            st: layer.st
            subs: layer.subs
        }
    }

    Loader {
        objectName: "positionAdjustLoader"
        active: layer.subs !== null && layer.subs.positionAdjustActive
        y: 20
        width: parent.width
        sourceComponent: PositionAdjustBar {
            st: layer.st
            subs: layer.subs
        }
    }

    Loader {
        id: pickerLoader
        active: layer.subs !== null
        sourceComponent: ReleasePicker {
            subs: layer.subs
        }
    }
    Connections {
        target: layer.subs
        function onChanged() {
            const picker = pickerLoader.item
            if (!picker)
                return
            if (layer.subs.releasePickerOpen && !picker.visible)
                picker.open()
            else if (!layer.subs.releasePickerOpen && picker.visible)
                picker.close()
        }
    }
}
