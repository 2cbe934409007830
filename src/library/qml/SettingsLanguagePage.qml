import QtQuick
import Vexo.I18n

// The language screen as a page of the settings; back pops it.
FocusScope {
    id: page
    objectName: "settingsLanguagePage"
    property QtObject screenState: null

    LanguageScreen {
        anchors.fill: parent
        focus: true
        onBackRequested: if (page.screenState) page.screenState.closeLanguageScreen()
    }
}
