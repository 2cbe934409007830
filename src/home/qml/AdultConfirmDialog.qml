import QtQuick
import QtQuick.Controls
import Vexo.Focus
import Vexo.I18n

// "Adult 18+": Cancel opens nothing, Open goes on. Back cancels.
Popup {
    id: dialog
    objectName: "adultConfirm"
    signal answered(bool open)
    property bool answeredOnce: false
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: 560
    padding: 32
    closePolicy: Popup.CloseOnEscape
    onOpened: { answeredOnce = false; cancelButton.node.requestFocus() }
    onClosed: if (!answeredOnce) answered(false)
    function answer(open) {
        answeredOnce = true
        close()
        answered(open)
    }
    background: Rectangle {
        radius: 22
        color: "#12121F"
        border.color: "#EF4444"
        border.width: 1
    }
    contentItem: FocusScope {
        Focus.label: "adultConfirm"
        // The overlay does not inherit the window's mirroring.
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true
        implicitHeight: col.implicitHeight
        focus: true
        Column {
            id: col
            width: parent.width
            spacing: 20
            Text {
                text: Tr.tr("dlg.adultTitle")
                textFormat: Text.PlainText
                color: "#EF4444"
                font.pixelSize: 28
                font.bold: true
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Tr.tr("dlg.adultBody")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
            }
            Row {
                spacing: 20
                HomeButton {
                    id: cancelButton
                    objectName: "adultCancel"
                    text: Tr.tr("common.cancel")
                    onTap: dialog.answer(false)
                }
                HomeButton {
                    objectName: "adultOpen"
                    accent: "#EF4444"
                    text: Tr.tr("dlg.open")
                    onTap: dialog.answer(true)
                }
            }
        }
    }
}
