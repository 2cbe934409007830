import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Home
import Vexo.I18n
import Vexo.Shell

// The first page until the home screens exist: the loaded catalogue, the
// player and the language screen. Every decision is StartPageState's. The
// page is a FocusScope: when the page stack shows it again, focus returns to
// the button that had it.
FocusScope {
    id: page
    objectName: "startPage"

    readonly property alias pageState: st

    StartPageState {
        id: st
        onLanguageScreenRequested: page.StackView.view.push(languagePage, {}, StackView.Immediate)
    }

    Component.onCompleted: Qt.callLater(st.shown)
    StackView.onActivated: st.shown()

    Component {
        id: languagePage
        LanguageScreen {
            id: languageScreen
            onBackRequested: {
                const stack = languageScreen.StackView.view
                if (stack && stack.currentItem === languageScreen)
                    stack.pop(undefined, StackView.Immediate)
            }
        }
    }

    // A focusable text button; `available` false dims it (its action then
    // does nothing).
    component TextButton: FocusTile {
        id: button
        property string text
        property bool available: true
        radius: 12
        width: Math.max(260, label.implicitWidth + 64)
        height: 64
        Rectangle {
            anchors.fill: parent
            radius: button.radius
            color: Theme.surface
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            color: Theme.onSurface
            opacity: button.available ? 1 : 0.4
            font.pixelSize: 24
            font.bold: true
        }
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 96, 1100)
        spacing: 24

        Text {
            objectName: "startTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: st.title
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: 56
            font.bold: true
        }
        Text {
            objectName: "startNotice"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: st.notice
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 22
        }

        Item { width: 1; height: 16 }

        // What the catalogue is doing: loading, the playlist, or the error.
        Text {
            objectName: "startStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: st.statusText
            textFormat: Text.PlainText
            color: st.content.kind === "error" ? Theme.error : Theme.onSurface
            font.pixelSize: st.content.kind === "loaded" ? 32 : 24
            font.bold: st.content.kind === "loaded"
        }
        Row {
            objectName: "startCounts"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 40
            visible: st.counts.length > 0
            Repeater {
                model: st.counts
                Column {
                    spacing: 4
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modelData.count
                        textFormat: Text.PlainText
                        color: Theme.primary
                        font.pixelSize: 36
                        font.bold: true
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.7)
                        font.pixelSize: 18
                    }
                }
            }
        }
        TextButton {
            objectName: "startRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: st.canRetry
            focusNode: st.retryNode
            text: st.retryLabel
            onTap: st.retry()
        }
        Text {
            objectName: "startPlayerError"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: text !== ""
            wrapMode: Text.Wrap
            text: st.playerError
            textFormat: Text.PlainText
            color: Theme.error
            font.pixelSize: 20
        }

        Item { width: 1; height: 16 }

        Row {
            objectName: "startButtons"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 32
            TextButton {
                objectName: "startPlay"
                focusNode: st.playNode
                available: st.canPlay
                text: st.playLabel
                onTap: st.play()
            }
            TextButton {
                objectName: "startLanguage"
                focusNode: st.languageNode
                text: st.languageLabel
                onTap: st.openLanguage()
            }
        }
    }
}
