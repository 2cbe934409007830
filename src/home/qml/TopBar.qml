import QtQuick
import QtQuick.Controls.Basic
import Vexo.Content
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The strip above the page: the mark, the search field with its clear
// button, the updating chip and the round buttons.
Item {
    id: bar
    objectName: "topBar"
    property HomeScreenState homeState
    readonly property alias searchField: field
    implicitHeight: 64

    Connections {
        target: bar.homeState
        // The state's text is the field's (a clear from elsewhere empties it).
        function onSearchTextChanged() {
            if (field.text !== bar.homeState.searchText)
                field.text = bar.homeState.searchText
        }
    }

    Row {
        anchors.fill: parent
        spacing: 16
        Rectangle {
            id: mark
            width: 44
            height: 44
            radius: 22
            anchors.verticalCenter: parent.verticalCenter
            gradient: Gradient {
                GradientStop { position: 0; color: "#F5C542" }
                GradientStop { position: 1; color: "#B8860B" }
            }
            Text {
                anchors.centerIn: parent
                text: "V"
                textFormat: Text.PlainText
                color: "#1A1200"
                font.pixelSize: 24
                font.weight: Font.Black
            }
        }
        Rectangle {
            id: searchBox
            width: bar.width - mark.width - buttons.width - 2 * parent.spacing
            height: 56
            radius: 30
            anchors.verticalCenter: parent.verticalCenter
            color: Qt.rgba(1, 1, 1, 0.05)
            border.width: 1
            border.color: Qt.rgba(0, 0.83, 1, 0.12)
            TvTextField {
                id: field
                objectName: "topBarSearch"
                anchors.left: parent.left
                anchors.right: clear.left
                anchors.verticalCenter: parent.verticalCenter
                height: 56
                radius: 30
                placeholderText: Tr.tr("common.search")
                enterKeyType: Qt.EnterKeySearch
                leading: Component {
                    Text {
                        text: "\u2315"
                        textFormat: Text.PlainText
                        color: "#00D4FF"
                        font.pixelSize: 24
                    }
                }
                onChanged: (t) => bar.homeState.editSearch(t)
                onSubmitted: (t) => bar.homeState.submitSearch(t)
            }
            FocusTile {
                id: clear
                objectName: "searchClear"
                readonly property bool shown: bar.homeState.searchText !== ""
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 22
                opacity: shown ? 1 : 0
                enabled: shown
                Behavior on opacity { OpacityAnimator { duration: 150 } }
                onTap: {
                    bar.homeState.clearSearch()
                    field.navNode.requestFocus()
                }
                Text {
                    anchors.centerIn: parent
                    text: "\u2715"
                    textFormat: Text.PlainText
                    color: "#D1D5DB"
                    font.pixelSize: 20
                }
            }
        }
        Row {
            id: buttons
            spacing: 12
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                objectName: "updatingChip"
                visible: ContentStatus.contentLoadBusy
                height: 40
                width: visible ? chipRow.implicitWidth + 24 : 0
                radius: 20
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(0, 0.83, 1, 0.12)
                border.color: Qt.rgba(0, 0.83, 1, 0.5)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 8
                    BusyIndicator { width: 20; height: 20; running: parent.visible }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("common.updating")
                        textFormat: Text.PlainText
                        color: "#00D4FF"
                        font.pixelSize: 14
                    }
                }
            }
            // The update control: the pill while an update is there.
            FocusGlow {
                id: updatePill
                objectName: "updateNow"
                visible: bar.homeState.updateAvailable
                width: visible ? pillRow.implicitWidth + 32 : 0
                height: 48
                radius: 24
                glowColor: "#10B981"
                onActivate: bar.homeState.openUpdateDialog()
                Rectangle {
                    anchors.fill: parent
                    z: -1
                    radius: 24
                    color: Qt.rgba(0.06, 0.73, 0.51, 0.12)
                    border.color: "#10B981"
                }
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 8
                    Text { text: "\u21E9"; textFormat: Text.PlainText; color: "#10B981"; font.pixelSize: 18 }
                    Text {
                        text: Tr.tr("topbar.updateNow")
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.top: parent.top
                    width: 10
                    height: 10
                    radius: 5
                    color: "#EF4444"
                }
            }
            RoundButton {
                objectName: "updateButton"
                visible: !bar.homeState.updateAvailable
                glyph: "\u21E9"
                onActivate: bar.homeState.openUpdateDialog()
            }
            RoundButton {
                objectName: "notificationsButton"
                glyph: "\u266A"
                count: bar.homeState.notificationCount
                onActivate: bar.homeState.openNotificationsPanel()
            }
            RoundButton {
                objectName: "messagesButton"
                glyph: "\u2709"
                count: bar.homeState.messageCount
                onActivate: bar.homeState.openMessagesPanel()
            }
            RoundButton {
                objectName: "accountButton"
                glyph: "\u263A"
                accent: "#8B5CF6"
                onActivate: bar.homeState.openAccountPanel()
            }
        }
    }
}
