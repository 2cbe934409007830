import QtQuick
import Vexo.Focus
import Vexo.Home

// The channels of one category: a header with the count, then one row per
// channel (logo, name, play mark).
Item {
    id: view
    objectName: "channelList"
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
        objectName: "channelListView"
        FocusView.enabled: true
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        spacing: 8
        model: view.homeState.items
        delegate: FocusGlow {
            id: row
            objectName: "item:" + index
            width: list.width
            height: 68
            radius: 12
            focusNode: index === 0 ? view.homeState.firstContentNode : null
            onActivate: view.homeState.openShownItem(index)
            Rectangle {
                anchors.fill: parent
                radius: 12
                z: -1
                color: Qt.rgba(1, 1, 1, 0.04)
            }
            ItemLogo {
                id: logo
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                source: logoUrl
            }
            Text {
                anchors.left: logo.right
                anchors.leftMargin: 14
                anchors.right: play.left
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: name
                textFormat: Text.PlainText
                // Start-aligned in both directions (mirrored right to left).
                horizontalAlignment: Text.AlignLeft
                color: "white"
                font.pixelSize: 20
                elide: Text.ElideRight
            }
            Text {
                id: play
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: "\u25B6"
                textFormat: Text.PlainText
                color: "#00D4FF"
                font.pixelSize: 20
            }
        }
    }
}
