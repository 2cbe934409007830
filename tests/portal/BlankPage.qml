import QtQuick

// A first page for the tests of dialogs over the page stack: light enough
// that the dimmed barrier under a dialog shows.
Rectangle {
    objectName: "blankPage"
    color: "#1E293B"
    property QtObject screenState: null
    Grid {
        anchors.centerIn: parent
        columns: 8
        spacing: 24
        Repeater {
            model: 32
            Rectangle { width: 120; height: 80; radius: 12; color: "#334155" }
        }
    }
}
