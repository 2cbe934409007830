import QtQuick
import Vexo.Catalogue

// The badge of a country group tile: a flag, an icon badge for language,
// region, adult and other groups, or a code tile when no flag image exists.
Item {
    id: root
    property string code
    property string label
    readonly property var spec: CountryBadges.spec(code, label)
    readonly property real w: width > 0 ? width : 48
    readonly property color tint: spec.color
    // True when a flag was asked for but its image could not be loaded.
    readonly property bool showsCodeTile: spec.kind === "flag" && flag.status === Image.Error

    implicitWidth: 48
    implicitHeight: implicitWidth * 0.65

    // Glow (icon badges) or shadow (flags): soft rings behind the badge.
    Repeater {
        model: 3
        Rectangle {
            readonly property real spread: (index + 1) * (root.spec.kind === "flag" ? 2 : 2.7)
            x: -spread
            y: -spread + (root.spec.kind === "flag" ? 2 : 0)
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: 6 + spread
            visible: !root.showsCodeTile
            color: root.spec.kind === "flag"
                   ? Qt.rgba(0, 0, 0, 0.30 / 3 / (index + 1))
                   : Qt.rgba(root.tint.r, root.tint.g, root.tint.b,
                             (root.spec.kind === "icon" ? 0.20 : 0.15) / 3 / (index + 1))
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: 6
        visible: root.spec.kind !== "flag"
        border.width: 1
        border.color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.spec.kind === "icon" ? 0.50 : 0.40)
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.12)
        gradient: root.spec.kind === "iconLabel" ? diagonal : null

        Gradient {
            id: diagonal
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.15) }
            GradientStop { position: 1.0; color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.05) }
        }

        Column {
            anchors.centerIn: parent
            spacing: 2
            BadgeIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: root.w * (root.spec.kind === "iconLabel" ? 0.28 : 0.35)
                height: width
                icon: root.spec.icon
                color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.90)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.spec.kind === "iconLabel"
                text: root.spec.label
                textFormat: Text.PlainText
                color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.90)
                font.pixelSize: root.w * 0.14
                font.bold: true
            }
        }
    }

    // The flag, clipped to the rounded badge by drawing the rounded frame over
    // the image's corners.
    Item {
        anchors.fill: parent
        visible: root.spec.kind === "flag" && !root.showsCodeTile
        clip: true
        Image {
            id: flag
            anchors.fill: parent
            source: root.spec.kind === "flag" ? root.spec.flagUrl : ""
            fillMode: Image.PreserveAspectCrop
            smooth: true
            asynchronous: false
        }
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.25)
        }
    }

    CodeTileBadge {
        anchors.fill: parent
        visible: root.showsCodeTile
        code: root.spec.flagCode
    }
}
