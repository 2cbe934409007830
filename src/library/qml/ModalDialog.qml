import QtQuick
import Vexo.Focus

// The frame of every settings dialog: a dimmed backdrop (a tap on it
// dismisses), a centred panel with the title, the content and a row of
// actions. The back keys dismiss. The dialog layer destroys it on finished().
FocusScope {
    id: dialog

    property QtObject screenState: null
    property string title: ""
    property color accent: "#00D4FF"
    property string titleIcon: ""
    // The panel sits at the top, leaving room for an on-screen keyboard.
    property bool atTop: false
    property real panelWidth: 600
    default property alias content: body.data
    property alias actions: actionRow.data
    readonly property alias panel: panel

    signal finished()

    anchors.fill: parent
    Focus.label: "dialog"

    Connections {
        target: dialog.screenState
        function onFinished() { dialog.finished() }
    }
    // The state went while the dialog showed: the dialog goes too.
    onScreenStateChanged: if (!screenState) dialog.finished()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            if (dialog.screenState)
                dialog.screenState.dismiss()
            event.accepted = true
        }
    }

    Rectangle {
        objectName: "dialogBackdrop"
        anchors.fill: parent
        color: "#B3000000"
        MouseArea {
            anchors.fill: parent
            onClicked: if (dialog.screenState) dialog.screenState.dismiss()
        }
    }

    Rectangle {
        id: panel
        objectName: "dialogPanel"
        width: Math.min(dialog.panelWidth, dialog.width - 48)
        height: Math.min(frame.implicitHeight + 48, dialog.height - 48)
        x: (dialog.width - width) / 2
        y: dialog.atTop ? 24 : (dialog.height - height) / 2
        radius: 20
        color: "#15151F"
        border.width: 1.5
        border.color: Qt.rgba(dialog.accent.r, dialog.accent.g, dialog.accent.b, 0.6)

        // Taps on the panel stay on it.
        MouseArea { anchors.fill: parent }

        Flickable {
            id: flick
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: frame.implicitHeight
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: frame
                width: flick.width
                spacing: 20

                Row {
                    spacing: 12
                    width: parent.width
                    SettingsIcon {
                        visible: dialog.titleIcon !== ""
                        name: dialog.titleIcon
                        color: dialog.accent
                        size: 24
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        horizontalAlignment: Text.AlignLeft
                        objectName: "dialogTitle"
                        width: parent.width - 40
                        text: dialog.title
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 22
                        font.bold: true
                        wrapMode: Text.Wrap
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Column {
                    id: body
                    width: parent.width
                    spacing: 14
                }
                Row {
                    id: actionRow
                    spacing: 12
                    anchors.right: parent.right
                }
            }
        }
    }
}
