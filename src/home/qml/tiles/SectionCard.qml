import QtQuick
import Vexo.Focus
import Vexo.Home

// A quick-category card of the dashboard, 195 x 225: the section's painted
// scene under a dark shade, an accent bar and dot, the icon box, the title
// and the count. The pointer alone runs the hover value h (280 ms): the
// card grows to 1.035 and its border and glow brighten; keyboard focus
// shows only the FocusCard frame.
FocusCard {
    id: root

    property string title
    property string countText
    property string icon
    property color accent: "#00D4FF"
    // The CategoryBackgroundType: 0 live, 1 movies, 2 series, 3 sports, 4 kids.
    property int backdropType: 0
    property bool hovered: hover.hovered
    property real h: hovered ? 1 : 0
    Behavior on h { NumberAnimation { duration: 280 } }
    readonly property real cardScale: body.scale

    width: 195
    height: 225
    cornerRadius: 18

    HoverHandler { id: hover }

    Item {
        id: body
        objectName: "sectionCardBody"
        width: 195
        height: 225
        scale: 1 + 0.035 * root.h

        GlowBox {
            anchors.fill: parent
            anchors.margins: -52
            margin: 52
            radius: 18
            shadowColor: Qt.rgba(0, 0, 0, 0.55)
            shadowBlur: 22
            shadowSpread: 4
        }
        GlowBox {
            anchors.fill: parent
            anchors.margins: -52
            margin: 52
            radius: 18
            shadowColor: FocusLook.withAlpha(root.accent, 0.12)
            shadowBlur: 22
            shadowSpread: 2
            opacity: 1 - root.h
        }
        Loader {
            anchors.fill: parent
            anchors.margins: -80
            active: root.h > 0
            opacity: root.h
            sourceComponent: GlowBox {
                margin: 80
                radius: 18
                shadowColor: FocusLook.withAlpha(root.accent, 0.34)
                shadowBlur: 36
                shadowSpread: 6
            }
        }

        // The scene and its shade, rounded like the card.
        Item {
            anchors.fill: parent
            SectionBackdrop {
                objectName: "sectionBackdrop"
                anchors.fill: parent
                radius: 18
                type: root.backdropType
                accent: root.accent
            }
            Rectangle {
                anchors.fill: parent
                radius: 18
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.1) }
                    GradientStop { position: 0.38; color: Qt.rgba(0, 0, 0, 0.25) }
                    GradientStop { position: 0.68; color: Qt.rgba(0, 0, 0, 0.72) }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.92) }
                }
            }
            // The top bar and its glow.
            Item {
                x: 18
                width: parent.width - 36
                height: 2.5
                GlowBox {
                    anchors.fill: parent
                    anchors.margins: -18
                    margin: 18
                    radius: 1
                    shadowColor: FocusLook.withAlpha(root.accent, 0.4)
                    shadowBlur: 8
                    shadowSpread: 1
                }
                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 0.5; color: FocusLook.withAlpha(root.accent, 0.3 * root.h + 0.7) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }
            // The dot 11 px from the top and right edges (not mirrored).
            Item {
                x: parent.width - 11 - 7
                y: 11
                width: 7
                height: 7
                GlowBox {
                    anchors.fill: parent
                    anchors.margins: -24
                    margin: 24
                    radius: 3.5
                    shadowColor: FocusLook.withAlpha(root.accent, 0.5)
                    shadowBlur: 10
                    shadowSpread: 2
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 3.5
                    color: FocusLook.withAlpha(root.accent, 0.7)
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "transparent"
            border.width: 1.5
            border.color: FocusLook.withAlpha(root.accent, 0.45 * root.h + 0.3)
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 14
            spacing: 0

            Rectangle {
                width: 42
                height: 42
                radius: 12
                color: FocusLook.withAlpha(root.accent, 0.18)
                border.width: 1
                border.color: FocusLook.withAlpha(root.accent, 0.35)
                GlowBox {
                    z: -1
                    anchors.fill: parent
                    anchors.margins: -24
                    margin: 24
                    radius: 12
                    shadowColor: FocusLook.withAlpha(root.accent, 0.25)
                    shadowBlur: 10
                }
                TileIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: root.icon
                    color: root.accent
                }
            }
            Item { width: 1; height: 10 }
            Text {
                objectName: "sectionTitle"
                width: parent.width
                text: root.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.bold: true
                font.letterSpacing: 0.4
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            Item { width: 1; height: 4 }
            Row {
                spacing: 6
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: root.accent
                    GlowBox {
                        z: -1
                        anchors.fill: parent
                        anchors.margins: -16
                        margin: 16
                        radius: 3
                        shadowColor: FocusLook.withAlpha(root.accent, 0.6)
                        shadowBlur: 6
                    }
                }
                Text {
                    objectName: "sectionCount"
                    text: root.countText
                    textFormat: Text.PlainText
                    color: FocusLook.withAlpha(root.accent, 0.92)
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
