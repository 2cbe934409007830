import QtQuick
import Vexo.Library

// The settings page as the first page, over the harness's state.
FocusScope {
    id: harness
    objectName: "settingsHarness"
    SettingsPage {
        anchors.fill: parent
        focus: true
        screenState: harnessSettings
    }
}
