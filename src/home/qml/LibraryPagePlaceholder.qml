import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// Sections 6 to 8 (favourites, playlists, settings) until the library's
// pages take their places. The settings place keeps the language screen
// reachable.
Item {
    id: view
    objectName: "libraryPage:" + view.homeState.body
    property HomeScreenState homeState
    property StackView stack: null

    Column {
        anchors.centerIn: parent
        spacing: 24
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.homeState.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 32
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.tr("add.comingSoon")
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 20
        }
        HomeButton {
            objectName: "openLanguage"
            anchors.horizontalCenter: parent.horizontalCenter
            focusNode: view.homeState.firstContentNode
            text: view.homeState.body === "settings" ? Tr.tr("settings.language") : Tr.tr("nav.dashboard")
            onTap: {
                if (view.homeState.body === "settings")
                    view.stack.push(languagePage, {}, StackView.Immediate)
                else
                    view.homeState.selectSection(0)
            }
        }
    }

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
}
