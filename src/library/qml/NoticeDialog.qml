import QtQuick
import Vexo.I18n

// A notice: the title, the text and OK (the first focus).
ModalDialog {
    id: dialog
    objectName: "noticeDialog"
    title: screenState ? screenState.title : ""

    Text {
        horizontalAlignment: Text.AlignLeft
        objectName: "noticeBody"
        width: parent.width
        text: dialog.screenState ? dialog.screenState.body : ""
        textFormat: Text.PlainText
        color: "#D0D0DA"
        font.pixelSize: 17
        wrapMode: Text.Wrap
        lineHeight: 1.25
    }

    actions: [
        DialogButton {
            objectName: "noticeOk"
            autofocus: true
            text: Tr.tr("common.ok")
            onTap: dialog.screenState.ok()
        }
    ]
}
