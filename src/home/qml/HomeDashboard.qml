import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The dashboard's place (section 0) until the dashboard of the tiles
// arrives: the quick section cards, the first one holding "firstContent".
Item {
    id: view
    objectName: "dashboard"
    property HomeScreenState homeState

    Flickable {
        id: scroll
        objectName: "dashboardScroll"
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: scroll.width
            spacing: 24
            Text {
                // Columns do not mirror: full width, start-aligned.
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: Tr.tr("dash.quickCategories")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 30
                font.bold: true
            }
            Row {
                anchors.left: parent.left
                spacing: 20
                Repeater {
                    model: view.homeState.dashboardSections
                    FocusGlow {
                        objectName: "quick:" + modelData.section
                        width: 260
                        height: 200
                        radius: 22
                        focusNode: index === 0 ? view.homeState.firstContentNode : null
                        onActivate: view.homeState.selectSection(modelData.section)
                        Rectangle {
                            anchors.fill: parent
                            z: -1
                            radius: 22
                            gradient: Gradient {
                                GradientStop { position: 0; color: "#1B2238" }
                                GradientStop { position: 1; color: "#0B0F1A" }
                            }
                        }
                        Column {
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.margins: 20
                            Text {
                                text: modelData.count
                                textFormat: Text.PlainText
                                color: "#00D4FF"
                                font.pixelSize: 34
                                font.bold: true
                            }
                            Text {
                                text: modelData.title
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 22
                                font.bold: true
                            }
                        }
                    }
                }
            }
        }
    }
}
