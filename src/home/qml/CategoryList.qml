import QtQuick
import Vexo.Catalogue
import Vexo.Focus
import Vexo.Home

// The categories of one country group: a header with the group's name in a
// chip, then one row per category.
Item {
    id: view
    objectName: "categoryList"
    property HomeScreenState homeState
    readonly property alias list: list

    ViewHeader {
        id: header
        title: view.homeState.title
        chip: view.homeState.subtitle
        onBack: view.homeState.stepBack()
    }

    ListView {
        id: list
        objectName: "categoryListView"
        FocusView.enabled: true
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 10
        model: view.homeState.categories
        Component.onCompleted: {
            if (view.homeState.returnPending && view.homeState.returnIndex > 0)
                positionViewAtIndex(view.homeState.returnIndex, ListView.Center)
        }
        delegate: FocusGlow {
            id: row
            objectName: "category:" + modelData.name
            width: list.width
            height: 76
            radius: 14
            focusNode: index === 0 ? view.homeState.firstContentNode
                     : index === view.homeState.returnIndex ? view.homeState.returnEntryNode : null
            onActivate: view.homeState.activateCategory(modelData.name)
            Rectangle {
                anchors.fill: parent
                radius: 14
                z: -1
                color: modelData.adult ? "#2A0A0E" : Qt.rgba(1, 1, 1, 0.04)
                border.width: 1
                border.color: modelData.adult ? "#EF4444" : Qt.rgba(1, 1, 1, 0.08)
            }
            Row {
                id: rowContent
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: rowEnd.left
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                // A long name is cut short: the badge, the count and the
                // 18+ chip after it stay in the row.
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, rowContent.width - badge.width - countText.width
                                    - (adultChip.visible ? adultChip.width + rowContent.spacing : 0)
                                    - 2 * rowContent.spacing))
                    text: modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.pixelSize: 21
                    font.bold: true
                }
                GenreBadge {
                    id: badge
                    anchors.verticalCenter: parent.verticalCenter
                    genre: modelData.genre
                }
                Text {
                    id: countText
                    objectName: "categoryCount"
                    anchors.verticalCenter: parent.verticalCenter
                    // Fixed English, as the row has always shown it.
                    text: modelData.count + " items"
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 16
                }
                Chip {
                    id: adultChip
                    visible: modelData.adult
                    anchors.verticalCenter: parent.verticalCenter
                    tint: "#EF4444"
                    text: "18+"
                }
            }
            Text {
                id: rowEnd
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.adult ? "\u26BF" : (row.LayoutMirroring.enabled ? "\u2190" : "\u2192")
                textFormat: Text.PlainText
                color: modelData.adult ? "#EF4444" : "#00D4FF"
                font.pixelSize: 22
            }
        }
    }
}
