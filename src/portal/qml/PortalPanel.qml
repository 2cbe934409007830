import QtQuick
import Vexo.I18n
import Vexo.Portal

// How to reach this device's portal page: the QR code of the portal link,
// the link button, and the device id and key, each copyable.
Column {
    id: panel
    objectName: "portalPanel"
    property int qrSize: 150
    readonly property alias panelState: st
    spacing: 14

    PortalPanelState {
        id: st
    }

    QrCard {
        anchors.horizontalCenter: parent.horizontalCenter
        text: st.portalUrl
        size: panel.qrSize
        caption: Tr.tr("portal.scanToAdd")
    }
    PortalSiteLink {
        anchors.horizontalCenter: parent.horizontalCenter
        siteText: st.portalBaseUrl
        message: st.linkMessage
        onOpen: st.openLink()
    }
    Text {
        width: parent.width
        text: Tr.tr("portal.useTheseValues")
        color: "#9CA3AF"
        font.pixelSize: 12
        lineHeight: 1.6
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    PortalValueRow {
        objectName: "deviceIdRow"
        anchors.horizontalCenter: parent.horizontalCenter
        label: Tr.tr("portal.deviceId")
        value: st.deviceId
        valueColor: "#00D4FF"
        copied: st.idCopied
        onCopy: st.copyId()
    }
    PortalValueRow {
        objectName: "deviceKeyRow"
        anchors.horizontalCenter: parent.horizontalCenter
        label: Tr.tr("portal.deviceKey")
        value: st.deviceKey
        valueColor: "#10B981"
        copied: st.keyCopied
        onCopy: st.copyKey()
    }
}
