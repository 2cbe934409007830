import QtQuick
import Vexo.Focus
import Vexo.I18n

// Parental control: the protection row (first focus), the code field, the
// delete row while a code was stored, and Cancel / Save. While the field is
// being typed in with the keys, the dialog moves up and shows a readout.
ModalDialog {
    id: dialog
    objectName: "parentalSettingsDialog"
    readonly property QtObject st: screenState
    title: Tr.tr("settings.parental")
    titleIcon: st && st.enabled ? "lockClosed" : "lockOpen"
    accent: st ? st.accent : "#EF4444"
    atTop: st ? st.remoteTyping : false
    panelWidth: 620

    Binding {
        target: dialog.st
        property: "remoteTyping"
        value: codeField.editing && RemoteNavigation.keyNavigationActive
        when: dialog.st !== null
    }

    Column {
        objectName: "parentalReadout"
        visible: dialog.st ? dialog.st.remoteTyping : false
        width: parent.width
        spacing: 4
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: Tr.tr("dlg.code")
            textFormat: Text.PlainText
            color: "#9CA3AF"
            font.pixelSize: 15
        }
        Text {
            LayoutMirroring.enabled: false
            text: dialog.st ? dialog.st.readout : ""
            textFormat: Text.PlainText
            color: "white"
            font.family: "monospace"
            font.pixelSize: 34
            font.bold: true
            font.letterSpacing: 10
        }
    }

    RemoteTapTarget {
        id: toggleRow
        objectName: "parentalToggle"
        width: parent.width
        height: 60
        radius: 12
        autofocus: true
        value: dialog.st ? dialog.st.enabled : false
        onChanged: (v) => dialog.st.enabled = v
        // One child of explicit size: the row's size never depends on it.
        Item {
            width: toggleRow.width
            height: toggleRow.height
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(dialog.accent.r, dialog.accent.g, dialog.accent.b, 0.1)
            }
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.st ? dialog.st.toggleText : ""
                textFormat: Text.PlainText
                color: dialog.accent
                font.pixelSize: 19
                font.bold: true
            }
            SwitchMark {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                checked: toggleRow.value
                onToggled: (v) => dialog.st.enabled = v
            }
        }
    }

    Text {
        horizontalAlignment: Text.AlignLeft
        objectName: "parentalHint"
        visible: text !== ""
        width: parent.width
        text: dialog.st ? dialog.st.hintText : ""
        textFormat: Text.PlainText
        color: "#D0D0DA"
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }

    TvTextField {
        id: codeField
        objectName: "parentalCodeInput"
        width: parent.width
        enabled: dialog.st ? dialog.st.enabled : false
        opacity: enabled ? 1 : 0.4
        navFocusNode: dialog.st ? dialog.st.codeNode : null
        obscureText: true
        // A stored code is never shown; the dots only say that one is set.
        placeholderText: dialog.st && dialog.st.codeStored ? "\u2022\u2022\u2022\u2022\u2022\u2022" : Tr.tr("dlg.code")
        fillColor: "#10FFFFFF"
        font.pixelSize: 22
        // Spacing for the digits, none for the placeholder word right to left:
        // spacing would pull its joined letters apart.
        font.letterSpacing: Tr.rtl && text.length === 0 ? 0 : 6
        enterKeyType: Qt.EnterKeyDone
        text: dialog.st ? dialog.st.code : ""
        onChanged: (t) => dialog.st.code = t
        onSubmitted: dialog.st.save()
    }

    FocusTile {
        objectName: "parentalDelete"
        visible: dialog.st ? dialog.st.hadCode : false
        width: parent.width
        height: 52
        radius: 12
        onTap: dialog.st.deleteCode()
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            SettingsIcon { name: "delete"; color: "#EF4444"; size: 20; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: Tr.tr("dlg.delete")
                textFormat: Text.PlainText
                color: "#EF4444"
                font.pixelSize: 18
                font.bold: true
            }
        }
    }

    Text {
        horizontalAlignment: Text.AlignLeft
        objectName: "parentalNote"
        visible: text !== ""
        width: parent.width
        text: dialog.st ? dialog.st.noteText : ""
        textFormat: Text.PlainText
        color: "#9CA3AF"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
    Text {
        horizontalAlignment: Text.AlignLeft
        visible: text !== ""
        width: parent.width
        text: dialog.st ? dialog.st.errorText : ""
        textFormat: Text.PlainText
        color: "#EF4444"
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }

    actions: [
        DialogButton {
            objectName: "parentalCancel"
            text: Tr.tr("common.cancel")
            color: "#9CA3AF"
            onTap: dialog.st.dismiss()
        },
        DialogButton {
            objectName: "parentalSave"
            text: Tr.tr("common.save")
            color: "#10B981"
            onTap: dialog.st.save()
        }
    ]
}
