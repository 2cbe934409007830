import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Player

// The side list of the items being played: a header with a close button and
// one fixed-height row per item, built lazily. Activations go through the
// panel state's double-activation filter.
FocusScope {
    id: panel
    objectName: "playerChannelPanel"
    required property PlayerScreenState st
    required property PlayerChannelPanelState ps
    readonly property color accent: "#00D4FF"
    width: 320
    Focus.node: ps.panelNode

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#F2101426" }
            GradientStop { position: 1; color: "#F2070912" }
        }
    }
    Rectangle {
        width: 1
        height: parent.height
        anchors.left: parent.left
        color: Qt.rgba(0, 0.83, 1, 0.45)
    }

    FocusTraversalGroup {
        anchors.fill: parent

        Item {
            id: header
            width: parent.width
            height: 64
            Text {
                id: listIcon
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2630"
                color: panel.accent
                font.pixelSize: 18
            }
            Text {
                anchors.left: listIcon.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.tr("player.channels")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.bold: true
            }
            FocusTile {
                objectName: "drawerCloseButton"
                focusNode: panel.ps.closeNode
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 8
                onTap: panel.st.closeChannelPanel()
                Rectangle { anchors.fill: parent; radius: 8; color: Qt.rgba(1, 1, 1, 0.1) }
                Text { anchors.centerIn: parent; text: "\u2715"; color: "white"; font.pixelSize: 16 }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.1)
            }
        }

        ListView {
            id: list
            objectName: "drawerList"
            FocusView.enabled: true
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            clip: true
            cacheBuffer: 0
            boundsBehavior: Flickable.StopAtBounds
            model: panel.st.itemCount
            delegate: Item {
                id: rowBox
                required property int index
                readonly property bool current: index === panel.st.currentIndex
                width: list.width
                height: 78
                FocusTile {
                    id: tile
                    objectName: "drawerRow" + rowBox.index
                    focusNode: rowBox.index === panel.ps.anchorIndex ? panel.ps.currentRowNode : null
                    width: parent.width
                    height: 70
                    radius: 12
                    Keys.onPressed: (event) => { event.accepted = panel.ps.swallowsKey(event.key, event.isAutoRepeat) }
                    onTap: panel.ps.handleRowTap(rowBox.index, tile.node)
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        gradient: rowBox.current ? currentFill : null
                        color: "transparent"
                        border.width: 1
                        border.color: rowBox.current ? Qt.rgba(0, 0.83, 1, 0.6) : Qt.rgba(0.55, 0.36, 0.96, 0.3)
                        Gradient {
                            id: currentFill
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#FF0F2A4A" }
                            GradientStop { position: 1; color: "#FF2A1752" }
                        }
                    }
                    Rectangle {
                        id: logoBox
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44
                        radius: 8
                        color: Qt.rgba(1, 1, 1, 0.06)
                        readonly property string logo: panel.st.logoOf(rowBox.index)
                        Image {
                            id: logoImage
                            anchors.fill: parent
                            anchors.margins: 4
                            visible: status === Image.Ready
                            source: logoBox.logo
                            sourceSize.width: 96
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        Text {
                            anchors.centerIn: parent
                            visible: logoImage.status !== Image.Ready
                            text: "\uD83D\uDCFA"
                            color: "#9CA3AF"
                            font.pixelSize: 20
                        }
                    }
                    Column {
                        anchors.left: logoBox.right
                        anchors.leftMargin: 12
                        anchors.right: dot.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: panel.st.nameOf(rowBox.index)
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            color: rowBox.current ? "white" : "#D1D5DB"
                            font.pixelSize: 14
                            font.weight: rowBox.current ? 600 : 400
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            width: parent.width
                            text: panel.st.categoryOf(rowBox.index)
                            horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            color: "#9CA3AF"
                            font.pixelSize: 11
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    Rectangle {
                        id: dot
                        visible: rowBox.current
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
                        radius: 4
                        color: panel.accent
                    }
                }
            }
        }
    }

    // Opening: jump to the playing row, then focus it, a turn each (the
    // timers go with the panel).
    Timer {
        interval: 0
        running: true
        onTriggered: {
            list.contentY = panel.ps.openingOffset(Math.max(0, list.contentHeight - list.height))
            focusTimer.start()
        }
    }
    Timer {
        id: focusTimer
        interval: 0
        onTriggered: panel.ps.focusCurrentRow()
    }
}
