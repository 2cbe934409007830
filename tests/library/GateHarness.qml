import QtQuick
import Vexo.Library

// The settings page over the test's state, as the first page of the root.
FocusScope {
    objectName: "gateHarness"
    SettingsPage {
        anchors.fill: parent
        focus: true
        screenState: harnessSettings
    }
}
