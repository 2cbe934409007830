import QtQuick
import Vexo.I18n

// The small flag of a language in lists (22 × 15, 8 px of space on its right
// side). A language without a flag code, or an image that cannot be loaded,
// takes no space at all.
Item {
    id: flag
    property string code
    readonly property string countryCode: AppLanguage.flagCodeOf(code)
    readonly property bool shown: countryCode !== "" && image.status !== Image.Error

    implicitWidth: shown ? 22 + 8 : 0
    implicitHeight: shown ? 15 : 0
    width: implicitWidth
    height: implicitHeight
    visible: shown

    Image {
        id: image
        x: 0
        width: 22
        height: 15
        source: flag.countryCode !== "" ? "qrc:/assets/flags/" + flag.countryCode + ".png" : ""
        fillMode: Image.PreserveAspectCrop
        clip: true
        smooth: true
        asynchronous: false
    }
}
