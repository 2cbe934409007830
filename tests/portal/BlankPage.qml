import QtQuick

// An empty first page for the tests of dialogs over the page stack.
Rectangle {
    objectName: "blankPage"
    color: "#0B0B14"
    property QtObject screenState: null
}
