import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The results of the search: a heading with the count, then a grid of 6
// columns, or the empty block with "Clear search".
Item {
    id: view
    objectName: "searchResults"
    property HomeScreenState homeState
    readonly property alias grid: grid

    Row {
        id: heading
        objectName: "searchHeading"
        // At the start side: the right one in right-to-left layouts.
        anchors.left: parent.left
        height: 56
        spacing: 14
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 32
            radius: 3
            gradient: Gradient {
                GradientStop { position: 0; color: "#00D4FF" }
                GradientStop { position: 1; color: "#8B5CF6" }
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: view.homeState.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
            font.bold: true
        }
        Chip {
            objectName: "resultCount"
            anchors.verticalCenter: parent.verticalCenter
            text: view.homeState.subtitle
        }
    }

    Column {
        objectName: "searchEmpty"
        visible: grid.count === 0
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u2300"
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.4)
            font.pixelSize: 64
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.tr("search.none")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 26
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.tr("search.tryAnother")
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 18
        }
        HomeButton {
            objectName: "clearSearch"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: grid.count === 0
            focusNode: grid.count === 0 ? view.homeState.firstContentNode : null
            glyph: "\u2715"
            text: Tr.tr("search.clear")
            onTap: view.homeState.clearSearchAndRestore()
        }
    }

    GridView {
        id: grid
        objectName: "searchGridView"
        FocusView.enabled: true
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        readonly property real spacing: 12
        cellWidth: Math.floor(width / 6)
        cellHeight: Math.floor((cellWidth - spacing) / 0.72) + spacing
        model: view.homeState.items
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            PosterTile {
                objectName: "result:" + index
                width: grid.cellWidth - grid.spacing
                height: grid.cellHeight - grid.spacing
                title: name
                logo: logoUrl
                kind: type
                focusNode: index === 0 ? view.homeState.firstContentNode : null
                onActivate: view.homeState.openShownItem(index)
            }
        }
    }
}
