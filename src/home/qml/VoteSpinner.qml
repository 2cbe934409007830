import QtQuick
import QtQuick.Controls.Basic
import Vexo.Shell

// The spinner of a browsing section while its country vote runs.
Item {
    objectName: "voteSpinner"
    BusyIndicator {
        anchors.centerIn: parent
        width: 44
        height: 44
        running: true
        palette.dark: Theme.primary
    }
}
