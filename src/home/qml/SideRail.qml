import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n
import Vexo.Shell

// The home screen's navigation at the start side: the logo, the clock, the
// nine section entries and the user card.
Item {
    id: rail
    property int selected: 0
    signal select(int index)
    property alias clockSlot: clockSlot
    property string userName: ""
    readonly property bool compact: height < 950
    readonly property var entries: [
        { key: "nav.dashboard", glyph: "\u25A6" },
        { key: "nav.live", glyph: "\u25A3" },
        { key: "nav.movies", glyph: "\u25B6" },
        { key: "nav.series", glyph: "\u25AD" },
        { key: "nav.sports", glyph: "\u26BD" },
        { key: "nav.kids", glyph: "\u263A" },
        { key: "nav.favorites", glyph: "\u2665" },
        { key: "nav.playlists", glyph: "\u2630" },
        { key: "nav.settings", glyph: "\u2699" }
    ]
    width: 270

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#0A0A14" }
            GradientStop { position: 1; color: "#05050B" }
        }
    }
    // The thin accent line on the end edge.
    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Qt.rgba(0, 0.83, 1, 0.35)
    }

    Column {
        id: top
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        anchors.topMargin: rail.compact ? 10 : 24
        spacing: rail.compact ? 8 : 16
        Text {
            objectName: "railLogo"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "VEXO"
            textFormat: Text.PlainText
            font.pixelSize: rail.compact ? 40 : 56
            font.weight: Font.Black
            color: "#F5C542"
        }
        SidebarClock {
            id: clockSlot
            width: parent.width
            compact: rail.compact
        }
        Rectangle {
            width: parent.width
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: "#00D4FF" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    ListView {
        id: list
        objectName: "railEntries"
        anchors.top: top.bottom
        anchors.topMargin: rail.compact ? 8 : 16
        anchors.bottom: userCard.top
        anchors.bottomMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        clip: true
        spacing: rail.compact ? 4 : 8
        model: rail.entries
        delegate: FocusGlow {
            id: entry
            objectName: "rail:" + index
            readonly property bool isSelected: index === rail.selected
            width: list.width
            height: rail.compact ? 48 : 56
            radius: 14
            glowColor: isSelected ? "#00D4FF" : "#8B5CF6"
            autofocus: isSelected
            onActivate: rail.select(index)
            Rectangle {
                anchors.fill: parent
                z: -1
                radius: 14
                opacity: entry.isSelected ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(0, 0.83, 1, 0.22) }
                    GradientStop { position: 1; color: Qt.rgba(0.55, 0.36, 0.96, 0.10) }
                }
                border.width: 1
                border.color: Qt.rgba(0, 0.83, 1, 0.5)
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Text {
                    width: 26
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData.glyph
                    textFormat: Text.PlainText
                    color: entry.isSelected ? "#00D4FF" : "#9CA3AF"
                    font.pixelSize: 20
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    width: entry.width - 100
                    text: Tr.tr(modelData.key)
                    textFormat: Text.PlainText
                    color: entry.isSelected ? "white" : "#9CA3AF"
                    font.pixelSize: 18
                    font.weight: entry.isSelected ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Rectangle {
                visible: entry.isSelected
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: "#00D4FF"
            }
        }
    }

    Rectangle {
        id: userCard
        objectName: "userCard"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 14
        height: 72
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: Qt.rgba(0, 0.83, 1, 0.12)
        Rectangle {
            id: avatar
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: Qt.rgba(0.55, 0.36, 0.96, 0.3)
            Text {
                anchors.centerIn: parent
                text: "\u263B"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
            }
        }
        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Text {
                text: Tr.tr("common.welcome")
                textFormat: Text.PlainText
                color: "#9CA3AF"
                font.pixelSize: 13
            }
            Text {
                objectName: "userName"
                width: parent.width
                text: rail.userName
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }
}
