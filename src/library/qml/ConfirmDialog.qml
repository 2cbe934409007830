import QtQuick
import Vexo.I18n

// A yes/no question: Cancel has the first focus; OK is red when destructive.
ModalDialog {
    id: dialog
    objectName: "confirmDialog"
    title: screenState ? screenState.title : ""

    Text {
        horizontalAlignment: Text.AlignLeft
        objectName: "confirmBody"
        visible: text !== ""
        width: parent.width
        text: dialog.screenState ? dialog.screenState.body : ""
        textFormat: Text.PlainText
        color: "#D0D0DA"
        font.pixelSize: 17
        wrapMode: Text.Wrap
    }

    actions: [
        DialogButton {
            objectName: "confirmCancel"
            autofocus: true
            text: Tr.tr("common.cancel")
            color: "#9CA3AF"
            onTap: dialog.screenState.dismiss()
        },
        DialogButton {
            objectName: "confirmOk"
            text: dialog.screenState ? dialog.screenState.okText : ""
            color: dialog.screenState && dialog.screenState.destructive ? "#EF4444" : "#00D4FF"
            onTap: dialog.screenState.accept()
        }
    ]
}
