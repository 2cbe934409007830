import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.I18n
import Vexo.Portal
import Vexo.Shell

// The device screen: the portal panel, the sync button, the last result and
// the locked playlists with their unlock buttons. Decisions are
// DeviceScreenState's; the page closes itself on closeRequested and on back.
FocusScope {
    id: page
    objectName: "deviceScreen"
    property QtObject screenState: null
    readonly property alias deviceState: st

    DeviceScreenState {
        id: st
        onCloseRequested: page.close()
        onPinRequested: (id, name) => pinDialog.ask(id, name)
    }

    function close() {
        const stack = page.StackView.view
        if (stack && stack.currentItem === page)
            stack.pop(undefined, StackView.Immediate)
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            page.close()
        }
    }

    // The app bar: back and the title.
    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        FocusTile {
            id: back
            objectName: "deviceBack"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            onTap: page.close()
            Text {
                anchors.centerIn: parent
                text: Tr.rtl ? "\u2192" : "\u2190"
                color: "white"
                font.pixelSize: 24
            }
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: Tr.tr("dev.title")
            color: "white"
            font.pixelSize: 20
            font.bold: true
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.implicitHeight + 48
        clip: true
        Column {
            id: body
            width: Math.min(640, parent.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            spacing: 16

            Rectangle {
                width: parent.width
                height: addColumn.implicitHeight + 40
                radius: 16
                color: Qt.rgba(0, 0.831, 1, 0.05)
                border.width: 1
                border.color: Qt.rgba(0, 0.831, 1, 0.35)
                Column {
                    id: addColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 20
                    spacing: 16
                    Text {
                        width: parent.width
                        text: Tr.tr("dev.addViaSite")
                        color: "white"
                        font.pixelSize: 16
                        font.bold: true
                        wrapMode: Text.Wrap
                    }
                    PortalPanel {
                        width: parent.width
                        qrSize: 150
                    }
                }
            }

            FocusTile {
                id: syncButton
                objectName: "deviceSync"
                width: parent.width
                height: 52
                radius: 12
                autofocus: true
                onTap: st.syncNow()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "#00D4FF"
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: syncButton.activeFocus ? Qt.rgba(1, 1, 1, 0.24) : "transparent"
                        border.width: syncButton.activeFocus ? 3 : 0
                        border.color: "white"
                    }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 10
                    BusyIndicator {
                        visible: st.syncing
                        running: st.syncing
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Icon {
                        visible: !st.syncing
                        name: "sync"
                        color: "black"
                        size: 20
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: st.syncing ? Tr.tr("dev.syncing") : Tr.tr("dev.sync")
                        color: "black"
                        font.pixelSize: 16
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Row {
                objectName: "deviceMessage"
                visible: st.message.length > 0
                width: parent.width
                spacing: 10
                Icon {
                    name: st.lastOk ? "check" : "warning"
                    color: st.lastOk ? "#10B981" : "#F59E0B"
                    size: 18
                }
                Text {
                    objectName: "deviceMessageText"
                    width: parent.width - 28
                    text: st.message
                    textFormat: Text.PlainText
                    color: "#9CA3AF"
                    font.pixelSize: 14
                    lineHeight: 1.5
                    wrapMode: Text.Wrap
                }
            }

            Rectangle {
                objectName: "lockedBox"
                visible: st.locked.length > 0
                width: parent.width
                height: visible ? lockedColumn.implicitHeight + 36 : 0
                radius: 16
                color: Qt.rgba(0.961, 0.620, 0.043, 0.05)
                border.width: 1
                border.color: Qt.rgba(0.961, 0.620, 0.043, 0.35)
                Column {
                    id: lockedColumn
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 18
                    spacing: 10
                    Row {
                        spacing: 8
                        Icon { name: "lock"; color: "#F59E0B"; size: 18 }
                        Text {
                            text: Tr.tr("dev.lockedTitle")
                            color: "white"
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                    Text {
                        width: parent.width
                        text: Tr.tr("dev.lockedBody")
                        color: "#9CA3AF"
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    Repeater {
                        model: st.locked
                        delegate: Item {
                            width: lockedColumn.width
                            height: 44
                            Text {
                                anchors.left: parent.left
                                anchors.right: unlockButton.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                            FocusTile {
                                id: unlockButton
                                objectName: "unlock_" + modelData.id
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: unlockLabel.implicitWidth + 48
                                height: 38
                                radius: 10
                                onTap: st.unlock(modelData.id)
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 10
                                    color: "#F59E0B"
                                }
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Icon { name: "lock"; color: "black"; size: 14; anchors.verticalCenter: parent.verticalCenter }
                                    Text {
                                        id: unlockLabel
                                        text: Tr.tr("dev.unlock")
                                        color: "black"
                                        font.pixelSize: 13
                                        font.bold: true
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    PinDialog {
        id: pinDialog
        onAccepted: (id, pin) => st.submitPin(id, pin)
        // Back on the page: the focus returns to the sync button.
        onClosed: syncButton.forceActiveFocus()
    }
}
