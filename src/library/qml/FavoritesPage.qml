import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Library
import Vexo.Shell

// The favourites page: sections, then the folders of one section, then the
// favourites of one folder. Every decision is FavoritesPageState's; the
// dialogs and the folder sheet only hand their answers back to it. The
// texts are fixed English texts. A text wider than its words names its
// alignment, so that the alignment mirrors with the layout right to left
// (the alignment a text takes by itself follows its script, and English
// stays at the left).
FocusScope {
    id: page
    objectName: "favoritesPage"

    // Given by whoever shows the page (the root's push); otherwise the page
    // makes one over the process services (the home's favourites section).
    property FavoritesPageState screenState: FavoritesPageState {}
    readonly property FavoritesPageState st: screenState

    Component.onCompleted: if (st) Qt.callLater(st.shown)
    StackView.onActivated: if (st) { st.reload(); st.shown() }

    Keys.onPressed: (event) => {
        if (!st)
            return
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back || event.key === Qt.Key_Backspace) {
            if (st.handleBack())
                event.accepted = true
        }
    }

    Rectangle { anchors.fill: parent; color: Theme.background }

    // ---- pieces ---------------------------------------------------------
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

    component Glyph: Text {
        property string name
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: ({ live: "\u25C9", film: "\u25B6", tv: "\u25A3", back: page.LayoutMirroring.enabled ? "\u203A" : "\u2039",
                 forward: page.LayoutMirroring.enabled ? "\u2039" : "\u203A", menu: "\u22EE", close: "\u2715",
                 play: "\u25B6", image: "\u25A8", empty: "\u2205", warning: "\u26A0", heart: "\u2665",
                 heartOutline: "\u2661", add: "+" })[name] || ""
    }

    component FolderIcon: Item {
        property color color: "#F59E0B"
        width: 40; height: 32
        Rectangle { x: 0; y: 0; width: 18; height: 8; radius: 2; color: parent.color }
        Rectangle { x: 0; y: 5; width: 40; height: 27; radius: 4; color: parent.color }
    }

    component TextButton: FocusTile {
        id: button
        property string text
        property color textColor: "white"
        property color fill: Theme.surface
        radius: 10
        implicitWidth: Math.max(120, label.implicitWidth + 40)
        implicitHeight: 52
        Rectangle {
            anchors.fill: parent
            radius: button.radius
            color: button.fill
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            color: button.textColor
            font.pixelSize: 20
            font.bold: true
        }
    }

    component IconButton: FocusTile {
        id: ib
        property string glyph
        property color fill: Qt.rgba(1, 1, 1, 0.06)
        radius: 10
        implicitWidth: 52
        implicitHeight: 52
        Rectangle { anchors.fill: parent; radius: ib.radius; color: ib.fill }
        Glyph { anchors.centerIn: parent; name: ib.glyph; font.pixelSize: 26 }
    }

    // ---- levels -----------------------------------------------------------
    Loader {
        id: sectionsLevel
        objectName: "favSectionsLevel"
        anchors.fill: parent
        anchors.margins: 48
        active: st && st.depth === 0
        sourceComponent: Column {
            spacing: 16
            Text {
                objectName: "favTitle"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: "Favorites"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 44
                font.bold: true
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: "Organize your favorite content into folders"
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.65)
                font.pixelSize: 22
            }
            Item { width: 1; height: 16 }
            Repeater {
                model: st.sections
                FocusTile {
                    id: card
                    objectName: "favSectionCard_" + modelData.key
                    width: sectionsLevel.width
                    height: 112
                    radius: 16
                    focusNode: index === 0 ? st.sectionNode
                                           : (modelData.key === st.lastSection ? st.returnNode : null)
                    onTap: st.openSectionLevel(modelData.key)
                    Rectangle {
                        anchors.fill: parent
                        radius: card.radius
                        color: Theme.surface
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.08)
                    }
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 24
                        anchors.rightMargin: 24
                        spacing: 24
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 64; height: 64; radius: 14
                            color: Qt.alpha(modelData.color, 0.15)
                            border.width: 2
                            border.color: modelData.color
                            Glyph { anchors.centerIn: parent; name: modelData.icon; color: modelData.color }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: card.width - 64 - 48 - 24 * 2 - 40
                            spacing: 6
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.title
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 26
                                font.bold: true
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                objectName: "favSectionCounts_" + modelData.key
                                text: modelData.subtitle
                                textFormat: Text.PlainText
                                color: Qt.rgba(1, 1, 1, 0.6)
                                font.pixelSize: 18
                            }
                        }
                        Glyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "forward"
                            color: Qt.rgba(1, 1, 1, 0.5)
                            font.pixelSize: 40
                        }
                    }
                }
            }
        }
    }

    Loader {
        id: foldersLevel
        objectName: "favFoldersLevel"
        anchors.fill: parent
        anchors.margins: 48
        active: st && st.depth === 1
        sourceComponent: Item {
            Row {
                id: foldersHeader
                width: parent.width
                spacing: 20
                IconButton {
                    objectName: "favBack"
                    glyph: "back"
                    onTap: st.goBack()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 52 - newFolder.width - 40
                    horizontalAlignment: Text.AlignLeft
                    text: st.sectionTitle
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 34
                    font.bold: true
                    elide: Text.ElideRight
                }
                TextButton {
                    id: newFolder
                    objectName: "favNewFolder"
                    text: "+  New Folder"
                    fill: Qt.alpha(Theme.primary, 0.18)
                    focusNode: st.folders.length === 0 ? st.folderNode : null
                    onTap: createDialog.openFor()
                }
            }
            ListView {
                id: folderList
                objectName: "favFolderList"
                // The margins leave room for the focus glow inside the clip.
                x: -20
                anchors.top: foldersHeader.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                width: parent.width + 40
                topMargin: 20
                bottomMargin: 20
                leftMargin: 20
                rightMargin: 20
                clip: true
                spacing: 12
                model: st.folders
                cacheBuffer: st.returnFolderIndex >= 1 ? (st.returnFolderIndex + 2) * 160 : 320
                visible: count > 0
                delegate: KeyNavTile {
                    id: nav
                    width: folderList.width - 40
                    height: 96
                    endArrowEntersAction: true
                    onMenuKey: folderSheet.openFor(modelData)
                    FocusTile {
                        id: row
                        objectName: "favFolderRow_" + index
                        width: nav.width
                        height: nav.height
                        radius: 14
                        focusNode: index === 0 ? st.folderNode
                                               : (modelData.id === st.lastFolderId ? st.returnNode : null)
                        onTap: st.openFolderLevel(modelData.id)
                        onLongPress: folderSheet.openFor(modelData)
                        Rectangle {
                            anchors.fill: parent
                            radius: row.radius
                            color: Theme.surface
                        }
                        FolderIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 24
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            anchors.left: parent.left
                            anchors.leftMargin: 88
                            anchors.right: menuButton.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 24
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.subtitle
                                textFormat: Text.PlainText
                                color: Qt.rgba(1, 1, 1, 0.6)
                                font.pixelSize: 17
                            }
                        }
                        IconButton {
                            id: menuButton
                            objectName: "favFolderMenu_" + index
                            anchors.right: parent.right
                            anchors.rightMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: "menu"
                            focusNode: nav.secondaryNode
                            onTap: folderSheet.openFor(modelData)
                        }
                    }
                }
            }
            Column {
                objectName: "favNoFolders"
                visible: st.folders.length === 0
                anchors.centerIn: parent
                spacing: 12
                FolderIcon { anchors.horizontalCenter: parent.horizontalCenter; color: Qt.rgba(1, 1, 1, 0.3); scale: 1.6 }
                Item { width: 1; height: 8 }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "No folders yet"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 26
                    font.bold: true
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Create a folder to organize your favorites"
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 19
                }
            }
        }
    }

    Loader {
        id: itemsLevel
        objectName: "favItemsLevel"
        anchors.fill: parent
        anchors.margins: 48
        active: st && st.depth === 2
        sourceComponent: Item {
            Row {
                id: itemsHeader
                width: parent.width
                spacing: 20
                IconButton {
                    objectName: "favItemsBack"
                    glyph: "back"
                    focusNode: st.items.length === 0 ? st.itemNode : null
                    onTap: st.goBack()
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: st.folderName
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 34
                        font.bold: true
                    }
                    Text {
                        text: st.itemCountText
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 18
                    }
                }
            }
            GridView {
                id: grid
                objectName: "favItemGrid"
                x: -20
                anchors.top: itemsHeader.bottom
                anchors.topMargin: 8
                anchors.bottom: parent.bottom
                width: parent.width + 40
                topMargin: 20
                bottomMargin: 20
                leftMargin: 20
                rightMargin: 20
                clip: true
                visible: count > 0
                model: st.items
                cellWidth: (width - 40) / 4
                cellHeight: (cellWidth - 14) / 1.4 + 14
                delegate: KeyNavTile {
                    id: cardNav
                    width: grid.cellWidth - 14
                    height: grid.cellHeight - 14
                    endArrowEntersAction: (index + 1) % 4 === 0 || index === grid.count - 1
                    onMenuKey: removeDialog.openFor(index, modelData.title)
                    FocusTile {
                        id: card
                        objectName: "favItemCard_" + index
                        anchors.fill: parent
                        implicitWidth: 1
                        implicitHeight: 1
                        radius: 14
                        focusNode: index === 0 ? st.itemNode : null
                        onTap: st.openItem(index)
                        onLongPress: removeDialog.openFor(index, modelData.title)
                        Rectangle { anchors.fill: parent; radius: card.radius; color: Theme.surface }
                        Item {
                            id: logoBox
                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.margins: 18
                            width: 32; height: 32
                            Image {
                                id: logo
                                anchors.fill: parent
                                visible: modelData.logoUrl !== "" && status !== Image.Error
                                source: modelData.logoUrl
                                fillMode: Image.PreserveAspectCrop
                                asynchronous: true
                                layer.enabled: true
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 6
                                visible: !logo.visible
                                color: Qt.alpha(Theme.primary, 0.15)
                                Glyph {
                                    anchors.centerIn: parent
                                    name: modelData.logoUrl === "" ? "play" : "image"
                                    color: Theme.primary
                                    font.pixelSize: 16
                                }
                            }
                        }
                        IconButton {
                            objectName: "favItemRemove_" + index
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 10
                            width: 40; height: 40
                            glyph: "close"
                            focusNode: cardNav.secondaryNode
                            onTap: removeDialog.openFor(index, modelData.title)
                        }
                        Column {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.margins: 18
                            spacing: 4
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.title
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 20
                                font.bold: true
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignLeft
                                text: modelData.category
                                textFormat: Text.PlainText
                                color: Qt.rgba(1, 1, 1, 0.55)
                                font.pixelSize: 16
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
            Column {
                objectName: "favFolderEmpty"
                visible: st.items.length === 0
                anchors.centerIn: parent
                spacing: 12
                Glyph { anchors.horizontalCenter: parent.horizontalCenter; name: "empty"; font.pixelSize: 64; color: Qt.rgba(1, 1, 1, 0.3) }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Folder is empty"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 26
                    font.bold: true
                }
            }
        }
    }

    // ---- sheet and dialogs -----------------------------------------------------
    component DialogFrame: Popup {
        id: frame
        default property alias body: column.data
        property string title
        // The control focused when the dialog opens (a tile or a text field).
        property Item initialFocus
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: Qt.callLater(() => {
            const n = initialFocus ? (initialFocus.node || initialFocus.navNode) : null
            if (frame.opened && n)
                n.requestFocus()
        })
        anchors.centerIn: Overlay.overlay
        width: 620
        padding: 32
        onClosed: if (st) st.clearFailure()
        background: Rectangle { radius: 20; color: "#1E293B"; border.width: 1; border.color: Qt.rgba(1, 1, 1, 0.1) }
        contentItem: FocusTraversalGroup {
            // Popups live in the window's overlay, outside the mirrored root.
            LayoutMirroring.enabled: RootState.rightToLeft
            LayoutMirroring.childrenInherit: true
            implicitHeight: column.implicitHeight
            Column {
                id: column
                width: parent.width
                spacing: 20
                Text {
                    width: parent.width
                    visible: frame.title !== ""
                    text: frame.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 28
                    font.bold: true
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    component FailureLine: Text {
        width: parent ? parent.width : 0
        visible: st && st.failure !== ""
        text: st ? st.failure : ""
        textFormat: Text.PlainText
        color: Theme.error
        font.pixelSize: 18
        wrapMode: Text.Wrap
    }

    Popup {
        id: folderSheet
        objectName: "favFolderSheet"
        property var folder: ({})
        function openFor(f) { folder = f; open() }
        modal: true
        focus: true
        onOpened: Qt.callLater(() => { if (folderSheet.opened) sheetRename.node.requestFocus() })
        parent: Overlay.overlay
        x: (parent.width - width) / 2
        y: parent.height - height
        width: Math.min(parent.width, 900)
        height: sheetColumn.implicitHeight + 2 * padding
        padding: 28
        background: Rectangle { radius: 20; color: "#1E293B" }
        contentItem: FocusTraversalGroup {
            LayoutMirroring.enabled: RootState.rightToLeft
            LayoutMirroring.childrenInherit: true
            implicitHeight: sheetColumn.implicitHeight
            Column {
                id: sheetColumn
                width: parent.width
                spacing: 14
                Text {
                    width: parent.width
                    text: folderSheet.folder.name || ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 26
                    font.bold: true
                }
                TextButton {
                    id: sheetRename
                    objectName: "favSheetRename"
                    width: parent.width
                    text: "Rename Folder"
                    onTap: { const f = folderSheet.folder; folderSheet.close(); renameDialog.openFor(f) }
                }
                TextButton {
                    objectName: "favSheetDelete"
                    width: parent.width
                    text: "Delete Folder"
                    textColor: Theme.error
                    onTap: { const f = folderSheet.folder; folderSheet.close(); deleteDialog.openFor(f) }
                }
            }
        }
    }

    DialogFrame {
        id: renameDialog
        objectName: "favRenameDialog"
        property var folder: ({})
        function openFor(f) { folder = f; renameField.text = f.name; open() }
        function submit() { if (st.renameFolder(folder.id, renameField.text)) close() }
        title: "Rename Folder"
        initialFocus: renameField
        TvTextField {
            id: renameField
            objectName: "favRenameField"
            width: parent.width
            placeholderText: "New name"
            autofocus: true
            enterKeyType: Qt.EnterKeyDone
            onSubmitted: renameDialog.submit()
        }
        FailureLine {}
        ButtonRow {
            TextButton { objectName: "favRenameOk"; text: "Rename"; fill: Qt.alpha(Theme.primary, 0.25); onTap: renameDialog.submit() }
            TextButton { text: "Cancel"; onTap: renameDialog.close() }
        }
    }

    DialogFrame {
        id: createDialog
        objectName: "favCreateDialog"
        function openFor() { createField.text = ""; open() }
        function submit() { if (st.createFolder(createField.text)) close() }
        title: "Create New Folder"
        initialFocus: createField
        TvTextField {
            id: createField
            objectName: "favCreateField"
            width: parent.width
            placeholderText: "Folder name"
            autofocus: true
            enterKeyType: Qt.EnterKeyDone
            onSubmitted: createDialog.submit()
        }
        FailureLine {}
        ButtonRow {
            TextButton { objectName: "favCreateOk"; text: "Create"; fill: Qt.alpha(Theme.primary, 0.25); onTap: createDialog.submit() }
            TextButton { text: "Cancel"; onTap: createDialog.close() }
        }
    }

    DialogFrame {
        id: deleteDialog
        objectName: "favDeleteDialog"
        property var folder: ({})
        function openFor(f) { folder = f; open() }
        title: "Delete \"" + (folder.name || "") + "\"?"
        initialFocus: deleteCancel
        Glyph { name: "warning"; color: "#F59E0B"; font.pixelSize: 44 }
        Text {
            width: parent.width
            text: "All items inside this folder will also be removed from favorites. This cannot be undone."
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: 19
            wrapMode: Text.Wrap
        }
        FailureLine {}
        ButtonRow {
            TextButton {
                objectName: "favDeleteOk"
                text: "Delete"
                textColor: "white"
                fill: Theme.error
                onTap: if (st.deleteFolder(deleteDialog.folder.id)) deleteDialog.close()
            }
            TextButton { id: deleteCancel; objectName: "favDeleteCancel"; text: "Cancel"; onTap: deleteDialog.close() }
        }
    }

    DialogFrame {
        id: removeDialog
        objectName: "favRemoveDialog"
        property int index: -1
        property string itemTitle
        function openFor(i, t) { index = i; itemTitle = t; open() }
        title: "Remove from Favorites?"
        initialFocus: removeCancel
        Glyph { name: "heartOutline"; color: Theme.error; font.pixelSize: 44 }
        Text {
            width: parent.width
            text: removeDialog.itemTitle
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.75)
            font.pixelSize: 20
            wrapMode: Text.Wrap
        }
        ButtonRow {
            TextButton {
                objectName: "favRemoveOk"
                text: "Remove"
                fill: Theme.error
                onTap: { const i = removeDialog.index; removeDialog.close(); st.removeItem(i) }
            }
            TextButton { id: removeCancel; objectName: "favRemoveCancel"; text: "Cancel"; onTap: removeDialog.close() }
        }
    }

    // The floating message, 2 s.
    Rectangle {
        objectName: "favMessage"
        visible: st && st.message !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        radius: 12
        color: "#E6334155"
        width: messageText.implicitWidth + 48
        height: 56
        Text {
            id: messageText
            anchors.centerIn: parent
            text: st ? st.message : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
        }
    }
}
