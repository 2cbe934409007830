import QtQuick
import Vexo.I18n

// The language screen: a searchable grid of the 88 languages. Choosing a
// tile stores the language and switches the application at once; the screen
// stays open with its search, scroll position and focus.
FocusScope {
    id: screen
    objectName: "languageScreen"

    // Emitted by the back button and the back keys; the opener pops the page.
    signal backRequested()

    readonly property color accent: "#00D4FF"
    readonly property color violet: "#8B5CF6"
    readonly property color grey: "#6B7280"
    readonly property color amber: "#F59E0B"
    property alias screenState: st
    readonly property alias gridFlickable: flick
    readonly property alias searchBox: searchBox
    readonly property alias searchInput: input
    readonly property alias clearButton: clearButton
    readonly property alias noResultsTile: noResults
    readonly property alias tiles: repeater

    // The root view mirrors from the language as well; the screen follows it
    // on its own too, so it is right when shown by itself.
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    LanguageScreenState {
        id: st
        onChosen: (index) => Qt.callLater(screen.focusGrid)
    }

    function tileAt(i) { return i >= 0 && i < repeater.count ? repeater.itemAt(i) : null }

    // Gives focus to the tile the state names, or to the no-results tile.
    function focusGrid() {
        if (st.count === 0) {
            noResults.forceActiveFocus()
            return
        }
        const tile = tileAt(st.focusIndex)
        if (tile) {
            tile.forceActiveFocus()
            revealTile(tile)
        }
    }
    function revealTile(tile) {
        const top = tile.y + grid.y
        const bottom = top + tile.height
        if (top < flick.contentY) flick.contentY = Math.max(0, top - 4)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, bottom - flick.height + 24)
    }
    function isActivateKey(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space || key === Qt.Key_Select
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            screen.backRequested()
            event.accepted = true
        }
    }

    Rectangle { anchors.fill: parent; color: "#020205" }

    Column {
        id: column
        anchors.fill: parent

        // 1. Title bar
        Item {
            width: parent.width
            height: 56
            Rectangle {
                id: backButton
                objectName: "languageBack"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40; radius: 20
                color: backButton.activeFocus ? "#33FFFFFF" : "transparent"
                activeFocusOnTab: true
                Text {
                    anchors.centerIn: parent
                    text: screen.LayoutMirroring.enabled ? "\u2192" : "\u2190"
                    color: "white"
                    font.pixelSize: 22
                }
                MouseArea { anchors.fill: parent; onClicked: screen.backRequested() }
                Keys.onPressed: (event) => {
                    if (screen.isActivateKey(event.key)) { screen.backRequested(); event.accepted = true }
                    else if (event.key === Qt.Key_Down) { searchBox.forceActiveFocus(); event.accepted = true }
                }
            }
            Text {
                anchors.left: backButton.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: Tr.tr("lang.title")
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Bold
            }
        }

        // 2. Search row
        Item {
            id: searchRow
            width: parent.width
            height: 8 + 52 + 6
            Item {
                id: searchBox
                objectName: "languageSearch"
                x: 16
                y: 8
                width: parent.width - 32 - (clearButton.visible ? clearButton.width + 8 : 0)
                height: 52
                activeFocusOnTab: true
                // Editing: the text itself holds focus; otherwise the field
                // as a whole does and the arrow keys move between controls.
                readonly property bool editing: input.activeFocus
                readonly property bool focused: activeFocus || input.activeFocus

                Rectangle {
                    anchors.fill: parent
                    radius: 26
                    color: "#14FFFFFF"
                    border.width: searchBox.focused ? 2 : 1
                    border.color: searchBox.focused ? "#5900D4FF" : "#1F00D4FF"
                }
                Text {
                    id: searchIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u2315"
                    color: screen.accent
                    font.pixelSize: 20
                }
                TextInput {
                    id: input
                    objectName: "languageSearchInput"
                    anchors.left: searchIcon.right
                    anchors.right: parent.right
                    anchors.leftMargin: 10
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    color: "white"
                    selectionColor: screen.accent
                    cursorDelegate: Rectangle { width: 2; color: screen.accent; visible: input.cursorVisible }
                    font.pixelSize: 15
                    horizontalAlignment: TextInput.AlignLeft
                    inputMethodHints: Qt.ImhNoPredictiveText
                    clip: true
                    onTextEdited: {
                        st.searchText = text
                        if (!searchBox.focused) Qt.callLater(() => { if (!searchBox.focused) screen.focusGrid() })
                    }
                    onAccepted: {
                        // Submitting ends editing, then focus goes to the grid.
                        searchBox.forceActiveFocus()
                        Qt.callLater(screen.focusGrid)
                    }
                    Keys.onPressed: (event) => {
                        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                            searchBox.forceActiveFocus()
                            event.accepted = true
                        } else if (event.key === Qt.Key_Down) {
                            searchBox.forceActiveFocus()
                            screen.focusGrid()
                            event.accepted = true
                        } else if (event.key === Qt.Key_Up) {
                            searchBox.forceActiveFocus()
                            backButton.forceActiveFocus()
                            event.accepted = true
                        }
                    }
                    Text {
                        anchors.fill: parent
                        verticalAlignment: Text.AlignVCenter
                        text: Tr.tr("lang.searchHint")
                        color: screen.grey
                        font.pixelSize: 15
                        visible: input.text === ""
                        horizontalAlignment: Text.AlignLeft
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: input.forceActiveFocus()
                }
                Keys.onPressed: (event) => {
                    if (input.activeFocus) return
                    if (screen.isActivateKey(event.key)) {
                        input.forceActiveFocus()
                        Qt.inputMethod.show()
                        event.accepted = true
                        return
                    }
                    if (event.key === Qt.Key_Up) {
                        backButton.forceActiveFocus()
                        event.accepted = true
                        return
                    }
                    switch (st.searchKeyAction(event.key, screen.LayoutMirroring.enabled, st.count > 0)) {
                    case LanguageScreenState.FocusGrid: screen.focusGrid(); event.accepted = true; break
                    case LanguageScreenState.FocusClear: clearButton.forceActiveFocus(); event.accepted = true; break
                    case LanguageScreenState.Swallow: event.accepted = true; break
                    default:
                        if (event.key === Qt.Key_Down) { screen.focusGrid(); event.accepted = true }
                    }
                }
            }
            Rectangle {
                id: clearButton
                objectName: "languageClear"
                visible: st.showClear
                anchors.left: searchBox.right
                anchors.leftMargin: 8
                y: 8 + (52 - height) / 2
                width: 44; height: 44; radius: 24
                color: "#14FFFFFF"
                border.width: clearButton.activeFocus ? 3 : 1
                border.color: clearButton.activeFocus ? screen.accent : "#1F00D4FF"
                activeFocusOnTab: visible
                Text { anchors.centerIn: parent; text: "\u2715"; color: screen.accent; font.pixelSize: 18 }
                function activate() {
                    input.text = ""
                    searchBox.forceActiveFocus()
                    st.clear()
                }
                MouseArea { anchors.fill: parent; onClicked: clearButton.activate() }
                Keys.onPressed: (event) => {
                    if (screen.isActivateKey(event.key)) { clearButton.activate(); event.accepted = true }
                    else if ((event.key === Qt.Key_Left) !== screen.LayoutMirroring.enabled
                             && (event.key === Qt.Key_Left || event.key === Qt.Key_Right)) {
                        searchBox.forceActiveFocus(); event.accepted = true
                    } else if (event.key === Qt.Key_Down) { screen.focusGrid(); event.accepted = true }
                    else if (event.key === Qt.Key_Up) { backButton.forceActiveFocus(); event.accepted = true }
                }
            }
        }

        // 3. Count row
        Item {
            width: parent.width
            height: 4 + 18 + 4
            Row {
                x: 18
                y: 4
                width: parent.width - 36
                spacing: 0
                Text {
                    id: countText
                    objectName: "languageCount"
                    text: Tr.trArgs("lang.count", { n: String(st.count) })
                    color: "#CC6B7280"
                    font.pixelSize: 12
                }
                Item { width: st.showNote ? parent.width - countText.width - note.width : 0; height: 1 }
                Row {
                    id: note
                    objectName: "languageNote"
                    visible: st.showNote
                    spacing: 5
                    Text { text: "\u6587"; color: screen.amber; font.pixelSize: 13 }
                    // Deliberately not translated.
                    Text { text: "Some screens stay in English"; color: "#E6F59E0B"; font.pixelSize: 12 }
                }
            }
        }

        // 4. The grid, or the no-results tile
        Item {
            width: parent.width
            height: screen.height - y

            Flickable {
                id: flick
                objectName: "languageGrid"
                anchors.fill: parent
                visible: st.count > 0
                clip: true
                contentWidth: width
                contentHeight: grid.y + grid.height + 24
                boundsBehavior: Flickable.StopAtBounds
                property bool placed: false
                function place() {
                    if (placed || screen.width <= 0) return
                    placed = true
                    contentY = st.initialScrollOffset(screen.width)
                }

                Grid {
                    id: grid
                    x: 16
                    y: 4
                    readonly property int cols: st.columnsFor(screen.width)
                    readonly property real tileWidth: (screen.width - 32 - (cols - 1) * 12) / cols
                    readonly property real tileHeight: tileWidth / 4.2
                    columns: cols
                    spacing: 12
                    width: screen.width - 32

                    Repeater {
                        id: repeater
                        model: st.shown
                        delegate: Rectangle {
                            id: tile
                            required property var modelData
                            required property int index
                            readonly property bool current: modelData.code === st.currentCode
                            readonly property color tint: current ? screen.accent : screen.violet
                            objectName: "languageTile_" + modelData.code
                            width: grid.tileWidth
                            height: grid.tileHeight
                            radius: 12
                            color: Qt.rgba(tint.r, tint.g, tint.b, current ? 0.16 : 0.08)
                            border.width: activeFocus ? 3 : 1
                            border.color: activeFocus ? screen.accent : Qt.rgba(tint.r, tint.g, tint.b, current ? 0.6 : 0.25)
                            activeFocusOnTab: true

                            function move(delta) {
                                const next = screen.tileAt(index + delta)
                                if (next) { next.forceActiveFocus(); screen.revealTile(next) }
                            }
                            Keys.onPressed: (event) => {
                                const rtl = screen.LayoutMirroring.enabled
                                if (screen.isActivateKey(event.key)) {
                                    if (!event.isAutoRepeat) st.choose(index)
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Left) {
                                    if (index % grid.cols !== (rtl ? grid.cols - 1 : 0)) move(rtl ? 1 : -1)
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Right) {
                                    if (index % grid.cols !== (rtl ? 0 : grid.cols - 1)) move(rtl ? -1 : 1)
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Down) {
                                    move(grid.cols)
                                    event.accepted = true
                                } else if (event.key === Qt.Key_Up) {
                                    if (index < grid.cols) { searchBox.forceActiveFocus(); flick.contentY = 0 }
                                    else move(-grid.cols)
                                    event.accepted = true
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: { tile.forceActiveFocus(); st.choose(tile.index) }
                            }

                            Row {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                anchors.topMargin: 8
                                anchors.bottomMargin: 8
                                spacing: 0

                                // The flag, or a badge with the code.
                                Item {
                                    width: 34
                                    height: 23.8
                                    anchors.verticalCenter: parent.verticalCenter
                                    Image {
                                        id: flagImage
                                        anchors.fill: parent
                                        source: st.flagUrl(tile.modelData.flagCode)
                                        fillMode: Image.PreserveAspectCrop
                                        clip: true
                                        visible: status === Image.Ready
                                    }
                                    Rectangle {
                                        objectName: "badge"
                                        anchors.fill: parent
                                        visible: flagImage.status !== Image.Ready
                                        radius: 5
                                        color: "#1F00D4FF"
                                        border.width: 1
                                        border.color: "#8000D4FF"
                                        Text {
                                            anchors.centerIn: parent
                                            text: tile.modelData.code.toUpperCase()
                                            color: screen.accent
                                            font.pointSize: 10.2 * 0.75
                                            font.weight: Font.Bold
                                            font.letterSpacing: 0.5
                                        }
                                    }
                                }
                                Item { width: 12; height: 1 }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 34 - 12 - (translateIcon.visible ? translateIcon.width : 0)
                                           - (checkIcon.visible ? checkIcon.width + 6 : 0)
                                    Text {
                                        width: parent.width
                                        text: tile.modelData.nativeName
                                        textFormat: Text.PlainText
                                        color: tile.current ? screen.accent : "white"
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Text {
                                        width: parent.width
                                        text: tile.modelData.englishName
                                        textFormat: Text.PlainText
                                        color: "#CC9CA3AF"
                                        font.pixelSize: 11
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                Text {
                                    id: translateIcon
                                    objectName: "translateIcon"
                                    visible: !tile.modelData.fullyTranslated
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "\u6587"
                                    color: "#BFF59E0B"
                                    font.pixelSize: 14
                                }
                                Item { width: checkIcon.visible ? 6 : 0; height: 1 }
                                Text {
                                    id: checkIcon
                                    objectName: "checkIcon"
                                    visible: tile.current
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "\u2714"
                                    color: screen.accent
                                    font.pixelSize: 18
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                id: noResults
                objectName: "languageNoResults"
                visible: st.count === 0
                anchors.centerIn: parent
                width: noRow.width + 44
                height: noRow.height + 32
                radius: 12
                color: "#148B5CF6"
                border.width: activeFocus ? 3 : 1
                border.color: activeFocus ? screen.accent : "#408B5CF6"
                activeFocusOnTab: visible
                function activate() {
                    input.text = ""
                    st.clear()
                    searchBox.forceActiveFocus()
                }
                Row {
                    id: noRow
                    anchors.centerIn: parent
                    spacing: 10
                    Text { text: "\u2300"; color: screen.grey; font.pixelSize: 18 }
                    Text { text: Tr.tr("common.noResults"); color: "white"; font.pixelSize: 14 }
                }
                MouseArea { anchors.fill: parent; onClicked: noResults.activate() }
                Keys.onPressed: (event) => {
                    if (screen.isActivateKey(event.key)) { noResults.activate(); event.accepted = true }
                    else if (event.key === Qt.Key_Up) { searchBox.forceActiveFocus(); event.accepted = true }
                }
            }
        }
    }

    Connections {
        target: Qt.inputMethod
        function onVisibleChanged() {
            if (st.keyboardChanged(input.activeFocus, Qt.inputMethod.visible && Qt.inputMethod.keyboardRectangle.height > 0))
                searchBox.forceActiveFocus()
        }
    }

    Component.onCompleted: {
        flick.place()
        // The grid's tile takes focus when nothing else on the screen has it.
        Qt.callLater(() => {
            if (!searchBox.focused && !clearButton.activeFocus && !backButton.activeFocus) screen.focusGrid()
        })
    }
    onWidthChanged: flick.place()
}
