import QtQuick
import Vexo.Focus
import Vexo.Home

// The films or series of one category: a header with the count, then a grid
// of 5 columns of posters.
Item {
    id: view
    objectName: "posterGrid"
    property HomeScreenState homeState
    readonly property alias grid: grid

    ViewHeader {
        id: header
        title: view.homeState.title
        chip: view.homeState.subtitle
        onBack: view.homeState.stepBack()
    }

    GridView {
        id: grid
        objectName: "posterGridView"
        FocusView.enabled: true
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        readonly property real spacing: 16
        cellWidth: Math.floor(width / 5)
        cellHeight: Math.floor((cellWidth - spacing) / 0.65) + spacing
        model: view.homeState.items
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            PosterTile {
                objectName: "item:" + index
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
