import QtQuick
import Vexo.Focus
import Vexo.Home

// The rounded card most panels sit on: a faint white fill, an accent border
// and soft shadows (the accent one only while highlighted). The content
// sits inside the padding; with clipContent it is clipped to the card.
Item {
    id: root

    default property alias content: holder.data
    property real padding: 0
    property real margin: 0
    property real radius: 16
    property color accent: "#00D4FF"
    property bool highlighted: false
    property bool clipContent: false
    readonly property alias contentItem: holder

    implicitWidth: holder.childrenRect.width + 2 * padding + 2 * margin
    implicitHeight: holder.childrenRect.height + 2 * padding + 2 * margin

    Item {
        id: box
        anchors.fill: parent
        anchors.margins: root.margin

        ShadowFrame {
            anchors.fill: parent
            visible: root.highlighted
            radius: root.radius
            shadowColor: FocusLook.withAlpha(root.accent, 0.15)
            shadowBlur: 20
            shadowSpread: 2
        }
        ShadowFrame {
            anchors.fill: parent
            radius: root.radius
            shadowColor: Qt.rgba(0, 0, 0, 0.4)
            shadowBlur: 20
            shadowSpread: 2
        }
        Rectangle {
            objectName: "accentCardBox"
            anchors.fill: parent
            radius: root.radius
            color: "#14FFFFFF"
            border.width: root.highlighted ? 1.5 : 1
            border.color: FocusLook.withAlpha(root.accent, root.highlighted ? 0.4 : 0.12)
        }
        Item {
            id: holder
            anchors.fill: parent
            anchors.margins: root.padding
            clip: root.clipContent
        }
    }
}
