import QtQuick
import Vexo.Catalogue
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The country groups of a browsing section: a header whose back button
// leads to the dashboard, then a grid of 4 columns of group tiles.
Item {
    id: view
    objectName: "countriesGrid"
    property HomeScreenState homeState
    readonly property alias grid: grid

    ViewHeader {
        id: header
        title: view.homeState.title
        onBack: view.homeState.selectSection(0)
    }

    GridView {
        id: grid
        objectName: "countryGridView"
        FocusView.enabled: true
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        readonly property real spacing: 14
        cellWidth: Math.floor(width / 4)
        cellHeight: Math.floor((cellWidth - spacing) / 1.9) + spacing
        model: view.homeState.countries
        Component.onCompleted: {
            if (view.homeState.returnPending && view.homeState.returnIndex > 0)
                positionViewAtIndex(view.homeState.returnIndex, GridView.Center)
        }
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            FocusGlow {
                id: tile
                objectName: "country:" + modelData.code
                x: 0
                y: 0
                width: grid.cellWidth - grid.spacing
                height: grid.cellHeight - grid.spacing
                radius: 18
                glowColor: modelData.accent
                focusNode: index === 0 ? view.homeState.firstContentNode
                         : index === view.homeState.returnIndex ? view.homeState.returnEntryNode : null
                onActivate: view.homeState.activateCountry(modelData.code)

                Rectangle {
                    anchors.fill: parent
                    radius: 18
                    z: -1
                    gradient: Gradient {
                        GradientStop { position: 0; color: modelData.adult ? "#3A0D12" : "#141B2D" }
                        GradientStop { position: 1; color: modelData.adult ? "#1C0508" : "#0B0F1A" }
                    }
                    border.width: 1
                    border.color: Qt.rgba(Qt.color(modelData.accent).r, Qt.color(modelData.accent).g,
                                          Qt.color(modelData.accent).b, 0.45)
                }
                CountryBadge {
                    id: badge
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: 18
                    width: 56
                    height: 56 * 0.65
                    code: modelData.code
                    label: modelData.name
                }
                Chip {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    tint: modelData.accent
                    text: modelData.adult ? modelData.code + " \u26BF" : modelData.code
                }
                Column {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 18
                    spacing: 4
                    Text {
                        width: parent.width - 30
                        text: modelData.name
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 22
                        font.bold: true
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width - 30
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.65)
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                }
                Text {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 18
                    text: tile.LayoutMirroring.enabled ? "\u2190" : "\u2192"
                    textFormat: Text.PlainText
                    color: modelData.accent
                    font.pixelSize: 22
                }
            }
        }
    }
}
