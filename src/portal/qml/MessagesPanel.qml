import QtQuick
import Vexo.I18n
import Vexo.Portal

// The messages panel (MessagesPanelState): the release notes of the
// installed version, then up to two older releases at 55 % opacity; each
// change with its kind badge. OK holds the focus; the arrow keys scroll.
// Release notes are outside text and show as plain text.
TopBarPanel {
    id: panel
    objectName: "messagesPanel"

    Row {
        objectName: "noMessages"
        visible: panel.screenState !== null && panel.screenState.blocks.length === 0
        width: parent.width
        spacing: 10
        PanelIcon { id: readIcon; name: "mailRead"; color: "#9CA3AF"; size: 22 }
        Text {
            width: parent.width - readIcon.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignLeft
            text: Tr.tr("msg.empty")
            textFormat: Text.PlainText
            color: "#9CA3AF"
            font.pixelSize: 14
        }
    }

    Repeater {
        model: panel.screenState ? panel.screenState.blocks : []
        delegate: Column {
            id: block
            objectName: "releaseBlock"
            required property var modelData
            width: parent ? parent.width : 0
            spacing: 8
            opacity: modelData.dimmed ? 0.55 : 1

            Row {
                spacing: 8
                width: parent.width
                Text {
                    id: heading
                    objectName: "releaseHeading"
                    text: block.modelData.heading
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    objectName: "releaseDate"
                    visible: text !== ""
                    anchors.baseline: heading.baseline
                    text: block.modelData.date
                    textFormat: Text.PlainText
                    color: "#9CA3AF"
                    font.pixelSize: 12
                }
            }
            Column {
                width: parent.width
                spacing: 7
                Repeater {
                    model: block.modelData.changes
                    delegate: Row {
                        id: change
                        required property var modelData
                        width: parent ? parent.width : 0
                        spacing: 9
                        Rectangle {
                            id: badge
                            objectName: "changeBadge"
                            width: badgeText.implicitWidth + 12
                            height: badgeText.implicitHeight + 4
                            radius: 5
                            color: Qt.rgba(change.modelData.color.r, change.modelData.color.g, change.modelData.color.b, 0.16)
                            border.width: 1
                            border.color: Qt.rgba(change.modelData.color.r, change.modelData.color.g, change.modelData.color.b, 0.6)
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: change.modelData.label
                                textFormat: Text.PlainText
                                color: change.modelData.color
                                font.pixelSize: 11
                                font.bold: true
                            }
                        }
                        Text {
                            objectName: "changeText"
                            width: parent.width - badge.width - parent.spacing
                            horizontalAlignment: Text.AlignLeft
                            text: change.modelData.text
                            textFormat: Text.PlainText
                            color: "#D1D5DB"
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }
}
