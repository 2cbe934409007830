import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// A section with nothing to show: the message, the detected category names
// (the first 30) and a way back to the dashboard.
Item {
    id: view
    objectName: "noResults"
    property HomeScreenState homeState

    Text {
        id: heading
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: view.homeState.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 32
        font.bold: true
    }
    Rectangle {
        anchors.top: heading.bottom
        anchors.topMargin: 20
        anchors.left: parent.left
        anchors.right: parent.right
        height: content.implicitHeight + 56
        radius: 22
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: Qt.rgba(0, 0.83, 1, 0.12)
        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 28
            spacing: 16
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: "\u2300"
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.4)
                font.pixelSize: 48
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                objectName: "noResultsMessage"
                text: view.homeState.noResultsMessage
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.bold: true
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                visible: view.homeState.noResultsNames.length > 0
                text: Tr.tr("browse.detected")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 18
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: view.homeState.noResultsNames.slice(0, 30)
                    Chip { text: modelData; tint: "#8B5CF6" }
                }
            }
            HomeButton {
                objectName: "toDashboard"
                anchors.left: parent.left
                focusNode: view.homeState.firstContentNode
                glyph: "\u25A6"
                text: Tr.tr("nav.dashboard")
                onTap: view.homeState.selectSection(0)
            }
        }
    }
}
