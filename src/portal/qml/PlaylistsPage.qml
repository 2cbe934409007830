import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.I18n
import Vexo.Portal
import Vexo.Shell

// The playlists page: the stored playlists as cards (the active one first),
// the add-playlist card that opens the device screen, the error row and the
// account card, and the device card with the portal link, the copyable id
// and key, a small QR code and the version. Decisions are
// PlaylistsPageState's and PortalPanelState's.
FocusScope {
    id: page
    objectName: "playlistsPage"
    property QtObject screenState: null
    readonly property alias pageState: st
    readonly property bool wide: width >= 900
    // The stack the device screen goes on: the page's own, or the one the
    // home section it sits in gives.
    property StackView stack: page.StackView.view

    PlaylistsPageState {
        id: st
        onDeviceScreenRequested: (devicePage) => {
            const stack = page.stack
            if (stack)
                stack.push(devicePage, {}, StackView.Immediate)
        }
    }
    PortalPanelState {
        id: portal
        singleCaption: true
    }
    StackView.onActivated: st.refresh()

    // The card look: white 8 % fill, radius 14, the accent border (55 % and
    // 1.5 px when selected, 14 % and 1 px otherwise) and the glow when selected.
    component CardBox: Item {
        id: box
        property color accent: "#8B5CF6"
        property bool selected: false
        GlowBox {
            visible: box.selected
            anchors.fill: parent
            anchors.margins: -28
            margin: 28
            radius: 14
            shadowColor: Qt.rgba(box.accent.r, box.accent.g, box.accent.b, 0.18)
            shadowBlur: 20
            shadowSpread: 2
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(1, 1, 1, 0.08)
            border.width: box.selected ? 1.5 : 1
            border.color: Qt.rgba(box.accent.r, box.accent.g, box.accent.b, box.selected ? 0.55 : 0.14)
        }
    }

    component PlaylistList: Column {
        spacing: 16
        // The heading and the count sit at the start side (a column leaves
        // its items at the left in right-to-left layouts too).
        Row {
            objectName: "playlistHeading"
            anchors.left: parent.left
            spacing: 12
            Rectangle {
                width: 6
                height: 28
                radius: 3
                anchors.verticalCenter: parent.verticalCenter
                gradient: Gradient {
                    GradientStop { position: 0; color: "#00D4FF" }
                    GradientStop { position: 1; color: "#8B5CF6" }
                }
            }
            Text {
                text: Tr.tr("pl.title")
                color: "white"
                font.pixelSize: 28
                font.bold: true
            }
        }
        Text {
            objectName: "playlistCount"
            anchors.left: parent.left
            text: st.countText
            color: "#9CA3AF"
            font.pixelSize: 14
        }
        Flow {
            width: parent.width
            spacing: 16
            Repeater {
                model: st.cards
                delegate: FocusTile {
                    id: card
                    objectName: "playlistCard_" + modelData.id
                    width: 300
                    height: 130
                    radius: 14
                    onTap: st.selectPlaylist(modelData.id)
                    CardBox {
                        anchors.fill: parent
                        accent: modelData.accent
                        selected: modelData.isActive || modelData.isError
                    }
                    Column {
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 6
                        Row {
                            width: parent.width
                            spacing: 8
                            Text {
                                width: parent.width - (badge.visible ? badge.width + 8 : 0)
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: "#E5E7EB"
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Rectangle {
                                id: badge
                                visible: modelData.isActive
                                radius: height / 2
                                color: Qt.rgba(0, 0.831, 1, 0.15)
                                width: badgeText.implicitWidth + 14
                                height: badgeText.implicitHeight + 4
                                Text {
                                    id: badgeText
                                    anchors.centerIn: parent
                                    text: Tr.tr("pl.playing")
                                    color: "#00D4FF"
                                    font.pixelSize: 10
                                    font.bold: true
                                }
                            }
                        }
                        Text {
                            objectName: "playlistSubtitle"
                            width: parent.width
                            height: 36
                            text: modelData.subtitle
                            textFormat: Text.PlainText
                            color: "#9CA3AF"
                            font.pixelSize: 13
                            maximumLineCount: 2
                            wrapMode: Text.WrapAnywhere
                            elide: Text.ElideRight
                            // Addresses read left to right in every language.
                            horizontalAlignment: Tr.rtl ? Text.AlignRight : Text.AlignLeft
                            LayoutMirroring.enabled: false
                        }
                        Row {
                            spacing: 6
                            BusyIndicator {
                                visible: modelData.isLoading
                                running: modelData.isLoading
                                width: 16
                                height: 16
                            }
                            Icon {
                                visible: !modelData.isLoading
                                name: modelData.type === "xtream" ? "open" : "copy"
                                color: modelData.accent
                                opacity: 0.85
                                size: 15
                            }
                            Text {
                                text: modelData.isLoading ? modelData.loadingText : modelData.kind
                                textFormat: Text.PlainText
                                color: modelData.isLoading ? "#00D4FF" : modelData.accent
                                opacity: modelData.isLoading ? 1 : 0.85
                                font.pixelSize: 13
                                font.bold: true
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
            FocusTile {
                objectName: "addPlaylistCard"
                width: 300
                height: 130
                radius: 14
                onTap: st.openDeviceScreen()
                CardBox {
                    anchors.fill: parent
                    accent: "#8B5CF6"
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 10
                    Rectangle {
                        width: 48
                        height: 48
                        radius: 24
                        anchors.horizontalCenter: parent.horizontalCenter
                        color: Qt.rgba(0.545, 0.361, 0.965, 0.35)
                        border.width: 1
                        border.color: Qt.rgba(0.545, 0.361, 0.965, 0.6)
                        Text {
                            anchors.centerIn: parent
                            text: "+"
                            color: "white"
                            font.pixelSize: 28
                            font.bold: true
                        }
                    }
                    Text {
                        text: Tr.tr("pl.addPlaylist")
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
        Row {
            objectName: "playlistError"
            visible: st.errorText.length > 0
            width: parent.width
            spacing: 8
            Icon { name: "error"; color: "#EF4444"; size: 18 }
            Text {
                width: parent.width - 26
                text: st.errorText
                textFormat: Text.PlainText
                color: "#EF4444"
                font.pixelSize: 13
                lineHeight: 1.5
                wrapMode: Text.Wrap
            }
        }
        ProviderAccountCard {
            width: Math.min(parent.width, 520)
            visible: st.hasAccount
            account: st.account
        }
        Column {
            width: parent.width
            spacing: 4
            topPadding: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tr.tr("pl.noSell")
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Tr.tr("pl.noContent")
                color: "#9CA3AF"
                font.pixelSize: 13
            }
        }
    }

    component CopyRow: Column {
        id: row
        property string label
        property string value
        property bool copied
        signal copy()
        spacing: 4
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: row.copied ? Tr.trArgs("dev.copied", { "label": row.label }) : row.label
            textFormat: Text.PlainText
            color: row.copied ? "#10B981" : "#9CA3AF"
            font.pixelSize: 13
        }
        FocusTile {
            anchors.horizontalCenter: parent.horizontalCenter
            radius: 8
            padding: 6
            onTap: row.copy()
            Text {
                text: row.value
                textFormat: Text.PlainText
                color: "#F59E0B"
                font.pixelSize: 24
                font.bold: true
                font.letterSpacing: 1.2
            }
        }
    }

    component DeviceCard: Column {
        spacing: 16
        FocusTile {
            objectName: "openWebsite"
            width: parent.width
            height: 52
            radius: 10
            onTap: st.openPortal()
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.14)
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                Icon { name: "open"; color: "white"; size: 18; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: Tr.tr("pl.openWebsite")
                    color: "white"
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        FocusTile {
            anchors.horizontalCenter: parent.horizontalCenter
            radius: 8
            padding: 4
            onTap: st.openPortal()
            Text {
                text: portal.portalBaseUrl
                textFormat: Text.PlainText
                color: "#F59E0B"
                font.pixelSize: 21
                font.bold: true
            }
        }
        Text {
            width: parent.width
            text: Tr.tr("portal.useTheseValues")
            color: "#D1D5DB"
            font.pixelSize: 14
            lineHeight: 1.5
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        CopyRow {
            objectName: "cardIdRow"
            anchors.horizontalCenter: parent.horizontalCenter
            label: Tr.tr("portal.deviceId")
            value: portal.deviceId
            copied: portal.idCopied
            onCopy: portal.copyId()
        }
        CopyRow {
            objectName: "cardKeyRow"
            anchors.horizontalCenter: parent.horizontalCenter
            label: Tr.tr("portal.deviceKey")
            value: portal.deviceKey
            copied: portal.keyCopied
            onCopy: portal.copyKey()
        }
        QrCard {
            anchors.horizontalCenter: parent.horizontalCenter
            text: portal.portalUrl
            size: 96
        }
        Text {
            anchors.right: parent.right
            visible: st.appVersion.length > 0
            text: "v" + st.appVersion
            color: "#9CA3AF"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }

    // Wide: the list beside the device card.
    Item {
        visible: page.wide
        anchors.fill: parent
        Flickable {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: wideDivider.left
            contentHeight: wideList.implicitHeight + 48
            clip: true
            PlaylistList {
                id: wideList
                x: 32
                y: 24
                width: parent.width - 64
            }
        }
        Rectangle {
            id: wideDivider
            anchors.right: wideCard.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        Flickable {
            id: wideCard
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 360
            contentHeight: wideDevice.implicitHeight + 48
            clip: true
            DeviceCard {
                id: wideDevice
                x: 24
                y: 24
                width: parent.width - 48
            }
        }
    }
    // Narrow: one column.
    Flickable {
        visible: !page.wide
        anchors.fill: parent
        contentHeight: narrow.implicitHeight + 48
        clip: true
        Column {
            id: narrow
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 20
            PlaylistList { width: parent.width }
            DeviceCard { width: Math.min(parent.width, 360); anchors.horizontalCenter: parent.horizontalCenter }
        }
    }
}
