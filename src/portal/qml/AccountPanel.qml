import QtQuick
import Vexo.I18n
import Vexo.Portal

// The account panel (AccountPanelState): the subscription line of the
// active playlist, then the device key and the device id with their copy
// buttons. The key's copy button has the first focus, else the id's, else OK.
TopBarPanel {
    id: panel
    objectName: "accountPanel"
    initialFocus: screenState && screenState.keyRow.autofocus ? keyRow.copyButton
                : screenState && screenState.idRow.autofocus ? idRow.copyButton : null

    component Label: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignLeft
        textFormat: Text.PlainText
        color: "#9CA3AF"
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignLeft
        text: Tr.tr("common.user")
        textFormat: Text.PlainText
        color: "#8B5CF6"
        font.pixelSize: 15
        font.weight: Font.ExtraBold
        font.letterSpacing: 1.5
    }

    Column {
        width: parent.width
        spacing: 5
        Label { text: Tr.tr("acct.playlistSub") }
        Row {
            width: parent.width
            spacing: 8
            PanelIcon {
                id: statusIcon
                name: panel.screenState ? panel.screenState.statusIcon : ""
                color: panel.screenState ? panel.screenState.statusColor : "#9CA3AF"
                size: 17
            }
            Text {
                objectName: "subscriptionStatus"
                width: parent.width - statusIcon.width - parent.spacing
                horizontalAlignment: Text.AlignLeft
                text: panel.screenState ? panel.screenState.statusText : ""
                textFormat: Text.PlainText
                color: panel.screenState ? panel.screenState.statusColor : "#9CA3AF"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
        }
        Text {
            objectName: "subscriptionName"
            visible: text !== ""
            x: LayoutMirroring.enabled ? 0 : 25
            width: parent.width - 25
            horizontalAlignment: Text.AlignLeft
            text: panel.screenState ? panel.screenState.playlistName : ""
            textFormat: Text.PlainText
            color: "#9CA3AF"
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    Column {
        width: parent.width
        spacing: 5
        Label { text: Tr.tr("portal.deviceKey") }
        CopyableValueRow {
            id: keyRow
            objectName: "deviceKeyRow"
            rowState: panel.screenState ? panel.screenState.keyRow : null
        }
    }

    Column {
        width: parent.width
        spacing: 5
        Label { text: Tr.tr("portal.deviceId") }
        CopyableValueRow {
            id: idRow
            objectName: "deviceIdRow"
            rowState: panel.screenState ? panel.screenState.idRow : null
        }
    }
}
