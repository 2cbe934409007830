import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.I18n
import Vexo.Portal
import Vexo.Shell

// The first page: the loading view while the boot runs, else the setup
// view (first-run card or broken-link card beside the portal panel). Every
// decision is SplashState's; homeRequested replaces this page for good.
FocusScope {
    id: page
    objectName: "splashScreen"
    readonly property alias splashState: st
    // Given by the page stack to every page it pushes; the splash has none.
    property QtObject screenState: null

    SplashState {
        id: st
        onHomeRequested: {
            const stack = page.StackView.view
            if (stack)
                stack.replace(page, st.homePage().toString(), {}, StackView.Immediate)
        }
    }
    Component.onCompleted: st.start()

    // The loading view.
    Column {
        objectName: "splashLoading"
        visible: st.loading
        anchors.centerIn: parent
        spacing: 24
        VexoLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            logoHeight: 160
        }
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: st.loading
            palette.dark: "#00D4FF"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Tr.tr("splash.loading")
            color: "#D1D5DB"
            font.pixelSize: 18
        }
    }

    // A full-width card button in the accent colour.
    component CardButton: FocusGlow {
        id: button
        property string icon
        property string text
        property bool busy: false
        radius: 12
        glowColor: "#00D4FF"
        width: parent ? parent.width : 300
        height: 56
        Rectangle {
            anchors.fill: parent
            radius: button.radius
            color: button.fillColor
            border.width: button.borderWidth
            border.color: button.borderColor
        }
        Row {
            anchors.centerIn: parent
            spacing: 10
            BusyIndicator {
                visible: button.busy
                running: button.busy
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                visible: !button.busy
                name: button.icon
                color: "#00D4FF"
                size: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: button.text
                color: "white"
                font.pixelSize: 16
                font.bold: true
                maximumLineCount: 2
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // The setup view.
    Item {
        objectName: "splashSetup"
        visible: !st.loading
        anchors.fill: parent

        Flickable {
            id: left
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: divider.left
            contentHeight: Math.max(height, leftColumn.implicitHeight + 64)
            clip: true
            Column {
                id: leftColumn
                width: Math.min(left.width - 96, 560)
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(32, (left.height - implicitHeight) / 2)
                spacing: 20
                VexoLogo {
                    anchors.horizontalCenter: parent.horizontalCenter
                    logoHeight: 120
                }
                Text {
                    width: parent.width
                    text: Tr.tr("splash.tagline")
                    color: "#D1D5DB"
                    font.pixelSize: 18
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Loader {
                    id: cardLoader
                    width: parent.width
                    active: !st.loading
                    sourceComponent: st.hasBootError ? brokenLinkCard : firstRunCard
                }
            }
        }
        Rectangle {
            id: divider
            anchors.right: right.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        Item {
            id: right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 330
            PortalPanel {
                width: parent.width - 32
                anchors.centerIn: parent
                qrSize: 150
            }
        }
    }

    Component {
        id: firstRunCard
        Rectangle {
            objectName: "firstRunCard"
            radius: 18
            color: Qt.rgba(1, 1, 1, 0.04)
            border.width: 1
            border.color: Qt.rgba(0, 0.831, 1, 0.3)
            implicitHeight: firstRunColumn.implicitHeight + 48
            Column {
                id: firstRunColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                spacing: 14
                Icon {
                    name: "qr"
                    color: "#00D4FF"
                    size: 40
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    width: parent.width
                    text: Tr.tr("splash.firstRunTitle")
                    color: "white"
                    font.pixelSize: 22
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    width: parent.width
                    text: Tr.tr("splash.firstRunBody")
                    color: "#9CA3AF"
                    font.pixelSize: 14
                    lineHeight: 1.4
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                CardButton {
                    objectName: "syncButton"
                    autofocus: true
                    icon: "sync"
                    busy: st.syncing
                    text: st.syncing ? Tr.tr("splash.syncing") : Tr.tr("splash.sync")
                    onActivate: st.syncFromFirstRun()
                }
                Text {
                    objectName: "syncMessage"
                    width: parent.width
                    visible: st.syncMessage.length > 0
                    text: st.syncMessage
                    textFormat: Text.PlainText
                    color: "#F59E0B"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }

    Component {
        id: brokenLinkCard
        Rectangle {
            objectName: "brokenLinkCard"
            radius: 18
            color: Qt.rgba(0.937, 0.267, 0.267, 0.06)
            border.width: 1
            border.color: Qt.rgba(0.937, 0.267, 0.267, 0.45)
            implicitHeight: brokenColumn.implicitHeight + 48
            Column {
                id: brokenColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 24
                spacing: 12
                Icon {
                    name: "brokenLink"
                    color: "#EF4444"
                    size: 40
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    width: parent.width
                    text: Tr.tr("err.linkTitle")
                    color: "#EF4444"
                    font.pixelSize: 22
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    objectName: "brokenPlaylistName"
                    width: parent.width
                    visible: st.playlistName.length > 0
                    text: st.playlistName
                    textFormat: Text.PlainText
                    color: "#F59E0B"
                    font.pixelSize: 16
                    font.bold: true
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    objectName: "bootError"
                    width: parent.width
                    text: st.bootError
                    textFormat: Text.PlainText
                    color: "#FCA5A5"
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    width: parent.width
                    text: Tr.tr("err.fixOnWebsite")
                    color: "#9CA3AF"
                    font.pixelSize: 13
                    lineHeight: 1.4
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                ProviderAccountCard {
                    width: parent.width
                    visible: st.hasAccount
                    account: st.account
                }
                CardButton {
                    objectName: "retryButton"
                    autofocus: true
                    icon: "refresh"
                    text: Tr.tr("common.retry")
                    onActivate: st.retryBoot()
                }
            }
        }
    }
}
