import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Library
import Vexo.Shell

// Shows what FavoriteToggle asks for, above every page of the window: the
// add-to-favourites dialog, the question "Remove from Favorites?" and the
// toggle's floating message. One per window, placed over the page stack.
Item {
    id: host
    objectName: "favoriteDialogHost"
    anchors.fill: parent

    // A row of dialog buttons. The dialog's popup item takes the arrow keys
    // before the window's traversal sees them, so the row moves the focus
    // between its buttons itself (in reading order, mirrored right to left).
    component ButtonRow: Row {
        id: buttonRow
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

    Connections {
        target: FavoriteToggle
        function onAddDialogRequested(state) {
            const d = addDialog.createObject(host, { dialogState: state })
            d.closed.connect(() => d.destroy())
            d.open()
        }
        function onRemovalChanged() {
            if (FavoriteToggle.removalName !== "")
                removal.open()
            else
                removal.close()
        }
    }

    Component {
        id: addDialog
        AddToFavoritesDialog {}
    }

    Popup {
        id: removal
        objectName: "favRemovalQuestion"
        modal: true
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 560
        padding: 30
        onClosed: FavoriteToggle.answerRemoval(false)
        onOpened: Qt.callLater(() => { if (removal.opened) removalCancel.node.requestFocus() })
        background: Rectangle { radius: 20; color: "#1E293B"; border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.1) }
        contentItem: FocusTraversalGroup {
            LayoutMirroring.enabled: RootState.rightToLeft
            LayoutMirroring.childrenInherit: true
            implicitHeight: col.implicitHeight
            Column {
                id: col
                width: parent.width
                spacing: 18
                Text { text: "\u2661"; color: Theme.error; font.pixelSize: 44; textFormat: Text.PlainText }
                Text { width: parent.width; text: "Remove from Favorites?"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 28; font.bold: true }
                Text {
                    width: parent.width
                    text: FavoriteToggle.removalName
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: 20
                    wrapMode: Text.Wrap
                }
                ButtonRow {
                    FocusTile {
                        objectName: "favRemovalOk"
                        width: 150; height: 52; radius: 10
                        onTap: FavoriteToggle.answerRemoval(true)
                        Rectangle { anchors.fill: parent; radius: 10; color: Theme.error }
                        Text { anchors.centerIn: parent; text: "Remove"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 19; font.bold: true }
                    }
                    FocusTile {
                        id: removalCancel
                        objectName: "favRemovalCancel"
                        width: 150; height: 52; radius: 10
                        onTap: removal.close()
                        Rectangle { anchors.fill: parent; radius: 10; color: Theme.surface }
                        Text { anchors.centerIn: parent; text: "Cancel"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 19; font.bold: true }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "favToggleMessage"
        visible: FavoriteToggle.message !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        radius: 12
        color: "#E6334155"
        width: toggleText.implicitWidth + 48
        height: 56
        z: 100
        Text {
            id: toggleText
            anchors.centerIn: parent
            text: FavoriteToggle.message
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
        }
    }
}
