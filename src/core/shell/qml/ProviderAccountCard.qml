import QtQuick
import Vexo.I18n

// The provider account card: one account's status, expiry, days left and
// connections, as accountCardData gives them. No focusable parts.
Rectangle {
    id: card
    objectName: "accountCard"
    // {statusColor, icon, statusText, trial, expiryLine, daysLine, connectionsLine}
    property var account: ({})
    readonly property color statusColor: account.statusColor !== undefined ? account.statusColor : "#EF4444"

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: Qt.rgba(statusColor.r, statusColor.g, statusColor.b, 0.08)
    border.width: 1
    border.color: Qt.rgba(statusColor.r, statusColor.g, statusColor.b, 0.45)

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 6

        Row {
            spacing: 8
            Icon {
                objectName: "accountIcon"
                name: card.account.icon || ""
                color: card.statusColor
                size: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: Tr.tr("acct.title")
                color: "#9CA3AF"
                font.pixelSize: 12
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                radius: 6
                color: Qt.rgba(card.statusColor.r, card.statusColor.g, card.statusColor.b, 0.15)
                width: statusText.implicitWidth + 14
                height: statusText.implicitHeight + 6
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: statusText
                    objectName: "accountStatus"
                    anchors.centerIn: parent
                    text: card.account.statusText || ""
                    textFormat: Text.PlainText
                    color: card.statusColor
                    font.pixelSize: 11
                    font.bold: true
                }
            }
            Rectangle {
                visible: card.account.trial === true
                radius: 6
                color: Qt.rgba(0.545, 0.361, 0.965, 0.15)
                width: trialText.implicitWidth + 14
                height: trialText.implicitHeight + 6
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: trialText
                    anchors.centerIn: parent
                    text: Tr.tr("acct.trial")
                    color: "#8B5CF6"
                    font.pixelSize: 11
                    font.bold: true
                }
            }
        }
        Text {
            objectName: "accountExpiry"
            width: parent.width
            text: card.account.expiryLine || ""
            textFormat: Text.PlainText
            color: card.statusColor
            font.pixelSize: 16
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "accountDays"
            width: parent.width
            visible: text.length > 0
            text: card.account.daysLine || ""
            textFormat: Text.PlainText
            color: "#9CA3AF"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "accountConnections"
            width: parent.width
            visible: text.length > 0
            text: card.account.connectionsLine || ""
            textFormat: Text.PlainText
            color: "#9CA3AF"
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: Tr.tr("acct.note")
            color: "#6B7280"
            font.pixelSize: 11
            lineHeight: 1.5
            wrapMode: Text.Wrap
        }
    }
}
