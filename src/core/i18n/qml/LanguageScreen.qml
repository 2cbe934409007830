import QtQuick
import Vexo.Focus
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
    readonly property alias searchBox: searchField
    readonly property Item searchInput: searchField.editor
    readonly property alias clearButton: clearButton
    readonly property alias noResultsTile: noResults
    readonly property alias tiles: repeater

    // The root view mirrors from the language as well; the screen follows it
    // on its own too, so it is right when shown by itself.
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    // The screen is a focus scope of its own (a FocusScope with a node): the
    // grid's tile takes focus when it opens, focus comes back to where it
    // was, and traversal stays on the page.
    Focus.label: "languageScreen"

    LanguageScreenState {
        id: st
        rightToLeft: screen.LayoutMirroring.enabled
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
            FocusTile {
                id: backButton
                objectName: "languageBack"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40; radius: 20
                onTap: screen.backRequested()
                Text {
                    anchors.centerIn: parent
                    text: screen.LayoutMirroring.enabled ? "\u2192" : "\u2190"
                    color: "white"
                    font.pixelSize: 22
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

        // 2. Search row: the field inside the search key rules, inside a
        // wrapper that lets up and down leave it; the clear button after it.
        Item {
            id: searchRow
            width: parent.width
            height: 8 + 52 + 6
            UpDownFocusWrapper {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: clearButton.visible ? clearButton.left : parent.right
                anchors.rightMargin: clearButton.visible ? 8 : 16
                y: 8
                height: 52
                Item {
                    anchors.fill: parent
                    Focus.node: st.searchKeysNode
                    TvTextField {
                        id: searchField
                        objectName: "languageSearch"
                        anchors.fill: parent
                        navFocusNode: st.searchNode
                        placeholderText: Tr.tr("lang.searchHint")
                        placeholderColor: screen.grey
                        textColor: "white"
                        font.pixelSize: 15
                        enterKeyType: Qt.EnterKeySearch
                        horizontalAlignment: TextInput.AlignLeft
                        cursorColor: screen.accent
                        radius: 26
                        fillColor: "#14FFFFFF"
                        leftPadding: 14
                        rightPadding: 14
                        leading: Component {
                            Text {
                                text: "\u2315"
                                color: screen.accent
                                font.pixelSize: 20
                            }
                        }
                        onChanged: (text) => { st.searchText = text }
                        onSubmitted: st.searchSubmitted()
                        Component.onCompleted: editor.objectName = "languageSearchInput"
                        // The outline, stronger while the field has focus.
                        Rectangle {
                            anchors.fill: parent
                            radius: 26
                            color: "transparent"
                            border.width: 1
                            border.color: searchField.fieldState.navFocused ? "#5900D4FF" : "#1F00D4FF"
                        }
                    }
                }
            }
            FocusTile {
                id: clearButton
                objectName: "languageClear"
                visible: st.showClear
                focusNode: st.clearNode
                anchors.right: parent.right
                anchors.rightMargin: 16
                y: 8 + (52 - height) / 2
                width: 44; height: 44
                radius: 24
                padding: 12
                onTap: screen.clearSearch()
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -12
                    radius: 24
                    color: "#14FFFFFF"
                    border.width: 1
                    border.color: "#1F00D4FF"
                }
                Text { anchors.centerIn: parent; text: "\u2715"; color: screen.accent; font.pixelSize: 20 }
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
                        delegate: FocusTile {
                            id: tile
                            required property var modelData
                            required property int index
                            readonly property bool current: modelData.code === st.currentCode
                            readonly property color tint: current ? screen.accent : screen.violet
                            objectName: "languageTile_" + modelData.code
                            width: grid.tileWidth
                            height: grid.tileHeight
                            radius: 12
                            // The focus index's tile carries the grid's node
                            // and takes focus when the screen opens.
                            focusNode: index === st.focusIndex ? st.gridNode : null
                            autofocus: index === st.focusIndex
                            onTap: st.choose(tile.index)

                            // The card: accent for the current language, violet otherwise.
                            Rectangle {
                                anchors.fill: parent
                                radius: 12
                                color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, tile.current ? 0.16 : 0.08)
                                border.width: 1
                                border.color: Qt.rgba(tile.tint.r, tile.tint.g, tile.tint.b, tile.current ? 0.6 : 0.25)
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
                                // The names start at the flag whatever their own
                                // direction (an Arabic name in a left-to-right
                                // layout, a Latin one in a right-to-left layout)
                                // and stop short of the icons.
                                Column {
                                    id: names
                                    objectName: "names"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 34 - 12
                                           - (translateIcon.visible ? translateGap.width + translateIcon.width : 0)
                                           - (checkIcon.visible ? checkIcon.width + 6 : 0)
                                    Text {
                                        objectName: "nativeName"
                                        width: parent.width
                                        horizontalAlignment: Text.AlignLeft
                                        text: tile.modelData.nativeName
                                        textFormat: Text.PlainText
                                        color: tile.current ? screen.accent : "white"
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Text {
                                        objectName: "englishName"
                                        width: parent.width
                                        horizontalAlignment: Text.AlignLeft
                                        text: tile.modelData.englishName
                                        textFormat: Text.PlainText
                                        color: "#CC9CA3AF"
                                        font.pixelSize: 11
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                Item { id: translateGap; width: translateIcon.visible ? 6 : 0; height: 1 }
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


            FocusTile {
                id: noResults
                objectName: "languageNoResults"
                visible: st.count === 0
                anchors.centerIn: parent
                width: noRow.width + 44
                height: noRow.height + 32
                radius: 12
                focusNode: st.count === 0 ? st.gridNode : null
                autofocus: st.count === 0
                onTap: screen.clearSearch()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "#148B5CF6"
                    border.width: 1
                    border.color: "#408B5CF6"
                }
                Row {
                    id: noRow
                    anchors.centerIn: parent
                    spacing: 10
                    Text { text: "\u2300"; color: screen.grey; font.pixelSize: 18 }
                    Text { text: Tr.tr("common.noResults"); color: "white"; font.pixelSize: 14 }
                }
            }
        }
    }

    // Empties the field, focuses it, then applies the empty search.
    function clearSearch() {
        searchField.text = ""
        st.clear()
    }

    Component.onCompleted: flick.place()
    onWidthChanged: flick.place()
}
