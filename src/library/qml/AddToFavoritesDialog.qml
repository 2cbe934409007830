import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Library
import Vexo.Shell

// The add-to-favourites dialog over whatever shows (the playing video keeps
// rendering below it). Every decision is AddToFavoritesDialogState's.
Popup {
    id: dialog
    objectName: "addToFavoritesDialog"

    property AddToFavoritesDialogState dialogState

    modal: true
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 640
    height: Math.min(600, implicitHeight)
    padding: 28
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: if (dialogState) dialogState.cancel()
    onOpened: Qt.callLater(() => { if (dialogState) dialogState.focusFirst() })

    Connections {
        target: dialog.dialogState
        function onFinished() { dialog.close() }
    }

    background: Rectangle {
        radius: 22
        color: "#1E293B"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }

    // A row of dialog buttons. The dialog's popup item takes the arrow keys
    // before the window's traversal sees them, so the row moves the focus
    // between its buttons itself (in reading order, mirrored right to left).
    component ButtonRow: Row {
        id: buttonRow
        // At the start side of the column (the right one right to left).
        anchors.left: parent.left
        spacing: 16
        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Left && event.key !== Qt.Key_Right)
                return
            const tiles = []
            for (let i = 0; i < buttonRow.children.length; ++i)
                if (buttonRow.children[i].visible && buttonRow.children[i].node)
                    tiles.push(buttonRow.children[i])
            const at = tiles.findIndex((t) => t.activeFocus)
            if (at < 0)
                return
            const forward = (event.key === Qt.Key_Right) !== buttonRow.LayoutMirroring.enabled
            const next = at + (forward ? 1 : -1)
            if (next >= 0 && next < tiles.length)
                tiles[next].node.requestFocus()
            event.accepted = true
        }
    }

    component DialogButton: FocusTile {
        id: b
        property string text
        property color fill: Theme.surface
        property bool spinning: false
        radius: 10
        implicitWidth: Math.max(140, label.implicitWidth + 40)
        implicitHeight: 52
        Rectangle { anchors.fill: parent; radius: b.radius; color: b.fill; border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.12) }
        Text {
            id: label
            anchors.centerIn: parent
            visible: !b.spinning
            text: b.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 19
            font.bold: true
        }
        BusyIndicator { anchors.centerIn: parent; visible: b.spinning; running: visible; width: 32; height: 32 }
    }

    contentItem: FocusTraversalGroup {
        // Popups live in the window's overlay, outside the mirrored root.
        // The texts name their alignment, so that it mirrors too.
        LayoutMirroring.enabled: RootState.rightToLeft
        LayoutMirroring.childrenInherit: true
        implicitHeight: body.implicitHeight
        Column {
            id: body
            width: parent.width
            spacing: 18

            // Header: heart, title, section, close.
            Item {
                width: parent.width
                height: 64
                Rectangle {
                    id: heart
                    anchors.left: parent.left
                    width: 56; height: 56; radius: 14
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.alpha(Theme.error, 0.15)
                    Text { anchors.centerIn: parent; text: "\u2665"; color: Theme.error; font.pixelSize: 30; textFormat: Text.PlainText }
                }
                Column {
                    anchors.left: heart.right
                    anchors.leftMargin: 18
                    anchors.right: closeButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    Text { width: parent.width; horizontalAlignment: Text.AlignLeft; text: "Add to Favorites"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 28; font.bold: true }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: dialog.dialogState ? dialog.dialogState.sectionTitle : ""
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.pixelSize: 18
                    }
                }
                FocusTile {
                    id: closeButton
                    objectName: "favDialogClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 48; height: 48; radius: 10
                    onTap: dialog.close()
                    Rectangle { anchors.fill: parent; radius: 10; color: Qt.rgba(1, 1, 1, 0.06) }
                    Text { anchors.centerIn: parent; text: "\u2715"; color: "white"; font.pixelSize: 22; textFormat: Text.PlainText }
                }
            }
            Text {
                objectName: "favDialogItemName"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: dialog.dialogState ? dialog.dialogState.itemName : ""
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.8)
                font.pixelSize: 20
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "favDialogFailure"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                visible: text !== ""
                text: dialog.dialogState ? dialog.dialogState.failure : ""
                textFormat: Text.PlainText
                color: Theme.error
                font.pixelSize: 18
                wrapMode: Text.Wrap
            }

            // The folder part.
            Column {
                width: parent.width
                spacing: 12
                visible: dialog.dialogState && !dialog.dialogState.creating
                ListView {
                    id: folderList
                    objectName: "favDialogFolders"
                    // The margins leave room for the focus glow inside the clip.
                    x: -16
                    width: parent.width + 32
                    height: Math.min(contentHeight + 32, 300)
                    topMargin: 16
                    bottomMargin: 16
                    leftMargin: 16
                    rightMargin: 16
                    visible: count > 0
                    clip: true
                    spacing: 10
                    model: dialog.dialogState ? dialog.dialogState.folders : []
                    delegate: FocusTile {
                        id: folderRow
                        objectName: "favDialogFolder_" + index
                        width: folderList.width - 32
                        height: 76
                        radius: 12
                        focusNode: index === 0 ? dialog.dialogState.firstNode : null
                        onTap: dialog.dialogState.addToFolder(modelData.id)
                        Rectangle { anchors.fill: parent; radius: 12; color: Theme.surface }
                        Rectangle { anchors.left: parent.left; anchors.leftMargin: 20; anchors.verticalCenter: parent.verticalCenter; width: 34; height: 26; radius: 4; color: "#F59E0B" }
                        Column {
                            anchors.left: parent.left
                            anchors.leftMargin: 72
                            anchors.right: mark.left
                            anchors.verticalCenter: parent.verticalCenter
                            Text { width: parent.width; horizontalAlignment: Text.AlignLeft; text: modelData.name; textFormat: Text.PlainText; color: "white"; font.pixelSize: 21; font.bold: true; elide: Text.ElideRight }
                            Text { width: parent.width; horizontalAlignment: Text.AlignLeft; text: modelData.subtitle; textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.6); font.pixelSize: 16 }
                        }
                        Item {
                            id: mark
                            anchors.right: parent.right
                            anchors.rightMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            width: 32; height: 32
                            Text { anchors.centerIn: parent; visible: !dialog.dialogState.busy; text: "+"; color: Theme.primary; font.pixelSize: 30; textFormat: Text.PlainText }
                            BusyIndicator { anchors.fill: parent; visible: dialog.dialogState.busy; running: visible }
                        }
                    }
                }
                Column {
                    width: parent.width
                    visible: folderList.count === 0
                    spacing: 10
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: "No folders yet."; textFormat: Text.PlainText; color: "white"; font.pixelSize: 22; font.bold: true }
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: "Create a new folder to add this item."; textFormat: Text.PlainText; color: Qt.rgba(1, 1, 1, 0.6); font.pixelSize: 18 }
                    DialogButton {
                        objectName: "favDialogCreateFolder"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Create Folder"
                        fill: Qt.alpha(Theme.primary, 0.25)
                        focusNode: folderList.count === 0 && dialog.dialogState ? dialog.dialogState.firstNode : null
                        onTap: dialog.dialogState.setCreating(true)
                    }
                }
                ButtonRow {
                    DialogButton { objectName: "favDialogNewFolder"; text: "Create New Folder"; onTap: dialog.dialogState.setCreating(true) }
                    DialogButton { objectName: "favDialogCancel"; text: "Cancel"; onTap: dialog.close() }
                }
            }

            // The create form.
            Column {
                width: parent.width
                spacing: 14
                visible: dialog.dialogState && dialog.dialogState.creating
                Text { width: parent.width; horizontalAlignment: Text.AlignLeft; text: "Create New Folder"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 22; font.bold: true }
                TvTextField {
                    id: nameField
                    objectName: "favDialogName"
                    width: parent.width
                    placeholderText: "Folder name"
                    enterKeyType: Qt.EnterKeyDone
                    navFocusNode: dialog.dialogState ? dialog.dialogState.nameNode : null
                    fillColor: Qt.rgba(1, 1, 1, 0.05)
                    onSubmitted: (t) => dialog.dialogState.createFolderAndAdd(t)
                }
                ButtonRow {
                    DialogButton {
                        objectName: "favDialogCreateAdd"
                        text: "Create & Add"
                        fill: Qt.alpha(Theme.primary, 0.25)
                        spinning: dialog.dialogState ? dialog.dialogState.busy : false
                        onTap: dialog.dialogState.createFolderAndAdd(nameField.text)
                    }
                    DialogButton { objectName: "favDialogBack"; text: "Back"; onTap: dialog.dialogState.setCreating(false) }
                }
            }
        }
    }
}
