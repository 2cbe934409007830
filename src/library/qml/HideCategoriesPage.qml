import QtQuick
import Vexo.Focus
import Vexo.I18n
import Vexo.Library

// Hiding the categories of one section: search, the hidden count, and the
// country groups with their category rows (or the search matches). Every
// change is stored at once; back closes the page.
FocusScope {
    id: page
    objectName: "hideCategoriesPage"

    property HideCategoriesPageState screenState: null
    readonly property HideCategoriesPageState st: screenState
    readonly property alias list: list

    Focus.label: "hideCategoriesPage"
    LayoutMirroring.enabled: Tr.rtl
    LayoutMirroring.childrenInherit: true

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            page.st.close()
            event.accepted = true
        }
    }

    Rectangle { anchors.fill: parent; color: "#020205" }

    // Top bar: back, the title and the two actions.
    Item {
        id: topBar
        width: parent.width
        height: 72
        FocusTile {
            id: backButton
            objectName: "hideBack"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 44; height: 44; radius: 22
            onTap: page.st.close()
            Text {
                anchors.centerIn: parent
                text: page.LayoutMirroring.enabled ? "\u2192" : "\u2190"
                color: "white"
                font.pixelSize: 24
            }
        }
        PageHeader {
            anchors.left: backButton.right
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            title: page.st ? page.st.title : ""
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            visible: page.st && page.st.hasCategories
            DialogButton {
                objectName: "hideAllButton"
                text: Tr.tr("hide.hideAll")
                color: "#EF4444"
                onTap: page.st.hideAll()
            }
            DialogButton {
                objectName: "showAllButton"
                text: Tr.tr("hide.showAll")
                color: "#10B981"
                onTap: page.st.showAll()
            }
        }
    }

    Text {
        objectName: "hideNoContent"
        visible: page.st && !page.st.hasContent
        anchors.centerIn: parent
        text: Tr.tr("hide.noContent")
        textFormat: Text.PlainText
        color: "#9CA3AF"
        font.pixelSize: 20
        // Back still works: the page holds the focus.
        Component.onCompleted: if (visible) backButton.forceActiveFocus()
    }

    Column {
        id: body
        visible: page.st && page.st.hasContent
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        anchors.topMargin: 8
        spacing: 14

        TvTextField {
            id: search
            objectName: "hideSearch"
            width: parent.width
            autofocus: true
            navFocusNode: page.st ? page.st.searchNode : null
            placeholderText: Tr.tr("hide.searchHint")
            fillColor: "#14FFFFFF"
            radius: 26
            enterKeyType: Qt.EnterKeySearch
            leading: Component {
                SettingsIcon { name: "search"; color: "#00D4FF"; size: 20 }
            }
            onChanged: (t) => page.st.query = t
        }

        Row {
            objectName: "hideSummaryRow"
            // At the start side (a column leaves its items at the left in
            // right-to-left layouts too).
            anchors.left: parent.left
            spacing: 10
            SettingsIcon { name: "eyeOff"; color: "#9CA3AF"; size: 18; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "hideSummary"
                text: page.st ? page.st.hiddenText : ""
                textFormat: Text.PlainText
                color: "#9CA3AF"
                font.pixelSize: 16
            }
            Text {
                visible: text !== ""
                text: page.st ? page.st.errorText : ""
                textFormat: Text.PlainText
                color: "#EF4444"
                font.pixelSize: 16
            }
        }

        ListView {
            id: list
            objectName: "hideList"
            width: parent.width
            height: body.height - y
            clip: true
            spacing: 10
            FocusView.enabled: true
            boundsBehavior: Flickable.StopAtBounds
            model: page.st
            delegate: Loader {
                width: list.width
                sourceComponent: model.kind === "group" ? groupRow : categoryRow
                property string rowKey: model.key
                property string rowTitle: model.title
                property string rowSubtitle: model.subtitle
                property bool rowHidden: model.hidden
                property bool rowExpanded: model.expanded
            }
        }
    }

    Component {
        id: groupRow
        Item {
            id: group
            width: parent ? parent.width : 0
            height: 68
            FocusTile {
                objectName: "hideGroup_" + group.parent.rowKey
                anchors.left: parent.left
                anchors.right: groupButton.left
                anchors.rightMargin: 12
                height: parent.height
                // Sized by its anchors, not by what it holds.
                implicitWidth: 0
                implicitHeight: 0
                radius: 14
                onTap: page.st.toggleExpanded(group.parent.rowKey)
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: "#16161E"
                    border.width: 1
                    border.color: "#22FFFFFF"
                }
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.right: arrow.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        width: parent.width
                        text: group.parent.rowTitle
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 18
                        font.bold: true
                        elide: Text.ElideRight
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        width: parent.width
                        text: group.parent.rowSubtitle
                        textFormat: Text.PlainText
                        color: "#9CA3AF"
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u25BE"
                    color: "#9CA3AF"
                    font.pixelSize: 22
                    rotation: group.parent.rowExpanded ? 180 : 0
                    Behavior on rotation { NumberAnimation { duration: 180 } }
                }
            }
            FocusTile {
                id: groupButton
                objectName: "hideGroupButton_" + group.parent.rowKey
                readonly property bool allHidden: group.parent.rowHidden
                readonly property color tint: allHidden ? "#10B981" : "#EF4444"
                anchors.right: parent.right
                height: parent.height
                width: groupButtonRow.implicitWidth + 32
                radius: 14
                onTap: page.st.toggleGroupHidden(group.parent.rowKey)
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: Qt.rgba(groupButton.tint.r, groupButton.tint.g, groupButton.tint.b, 0.12)
                    border.width: 1
                    border.color: Qt.rgba(groupButton.tint.r, groupButton.tint.g, groupButton.tint.b, 0.5)
                }
                Item {
                    width: groupButton.width
                    height: groupButton.height
                Row {
                    id: groupButtonRow
                    anchors.centerIn: parent
                    spacing: 8
                    SettingsIcon {
                        name: groupButton.allHidden ? "eye" : "eyeOff"
                        color: groupButton.tint
                        size: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: Tr.tr(groupButton.allHidden ? "hide.showAll" : "hide.hideAll")
                        textFormat: Text.PlainText
                        color: groupButton.tint
                        font.pixelSize: 16
                        font.bold: true
                    }
                }
                }
            }
        }
    }

    Component {
        id: categoryRow
        // The row sits indented under its group header, and so does its focus frame.
        Item {
            id: catWrap
            readonly property Item loader: parent
            width: loader ? loader.width : 0
            height: 64
            FocusTile {
                id: row
                readonly property bool isHidden: catWrap.loader ? catWrap.loader.rowHidden : false
                readonly property string name: catWrap.loader ? catWrap.loader.rowKey : ""
                readonly property color accent: isHidden ? "#EF4444" : "#00D4FF"
                objectName: "hideCategory_" + name
                anchors.fill: parent
                anchors.leftMargin: 24
                implicitWidth: 0
                implicitHeight: 0
                radius: 14
                onTap: page.st.toggleCategory(row.name, !row.isHidden)
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: "#131319"
                    border.width: 1
                    border.color: Qt.rgba(row.accent.r, row.accent.g, row.accent.b, 0.3)
                }
                SettingsIcon {
                    id: eye
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.isHidden ? "eyeOff" : "eye"
                    color: row.isHidden ? "#EF4444" : "#10B981"
                    size: 20
                }
                Column {
                    anchors.left: eye.right
                    anchors.leftMargin: 14
                    anchors.right: rowSwitch.left
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: catWrap.loader ? catWrap.loader.rowTitle : ""
                        textFormat: Text.PlainText
                        color: row.isHidden ? "#6B7280" : "white"
                        font.pixelSize: 17
                        font.strikeout: row.isHidden
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: catWrap.loader ? catWrap.loader.rowSubtitle : ""
                        textFormat: Text.PlainText
                        color: "#9CA3AF"
                        font.pixelSize: 13
                    }
                }
                SwitchMark {
                    id: rowSwitch
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    checked: row.isHidden
                    onColor: "#EF4444"
                    onToggled: (v) => page.st.toggleCategory(row.name, v)
                }
            }
        }
    }
}
