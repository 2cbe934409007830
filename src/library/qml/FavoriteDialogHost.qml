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
        background: Rectangle { radius: 20; color: "#1E293B"; border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.1) }
        contentItem: FocusScope {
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
                Row {
                    spacing: 16
                    FocusTile {
                        objectName: "favRemovalOk"
                        width: 150; height: 52; radius: 10
                        onTap: FavoriteToggle.answerRemoval(true)
                        Rectangle { anchors.fill: parent; radius: 10; color: Theme.error }
                        Text { anchors.centerIn: parent; text: "Remove"; textFormat: Text.PlainText; color: "white"; font.pixelSize: 19; font.bold: true }
                    }
                    FocusTile {
                        objectName: "favRemovalCancel"
                        width: 150; height: 52; radius: 10
                        autofocus: true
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
