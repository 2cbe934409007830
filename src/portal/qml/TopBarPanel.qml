import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vexo.Focus
import Vexo.I18n
import Vexo.Portal
import Vexo.Shell

// The frame of a top-bar panel (its state a TopBarPanelState): a modal
// popup over a 60 % black barrier, the icon and title in the accent colour,
// the content in a scrolled body of at most 440 × 460 and one OK button.
// The arrow keys go to the state's handlePanelKey before anything else; OK,
// the back key and a tap outside close the panel. The root view's dialog
// layer makes it and destroys it on finished().
Item {
    id: frame
    objectName: "topBarPanelFrame"

    property QtObject screenState: null
    // The content's own first control (used when contentTakesFocus).
    property Item initialFocus: null
    default property alias content: body.data
    readonly property alias popup: popup
    readonly property alias body: flick
    readonly property alias okButton: okButton
    readonly property color accent: screenState ? screenState.accent : "#00D4FF"

    signal finished()

    anchors.fill: parent

    Connections {
        target: frame.screenState
        function onFinished() { popup.close() }
    }
    // The state went while the panel showed: the panel goes too.
    onScreenStateChanged: if (!screenState) popup.close()
    // Opened after the dialog layer has handed this item the focus.
    Component.onCompleted: Qt.callLater(() => popup.open())

    function focusControl(control) {
        if (!control)
            return
        if (control.node)
            control.node.requestFocus()
        else
            control.forceActiveFocus()
    }

    Popup {
        id: popup
        objectName: "topBarPanel"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        focus: true
        padding: 24
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
        background: Rectangle {
            radius: 16
            color: "#141423"
            border.width: 1
            border.color: Qt.rgba(frame.accent.r, frame.accent.g, frame.accent.b, 0.4)
        }
        onOpened: Qt.callLater(() => {
            if (!popup.opened)
                return
            const content = frame.screenState && frame.screenState.contentTakesFocus ? frame.initialFocus : null
            frame.focusControl(content ? content : okButton)
        })
        onClosed: {
            if (frame.screenState && frame.screenState.open)
                frame.screenState.dismiss()
            frame.finished()
        }

        contentItem: FocusScope {
            id: scope
            objectName: "topBarPanelScope"
            implicitWidth: column.implicitWidth
            implicitHeight: column.implicitHeight
            LayoutMirroring.enabled: RootState.rightToLeft
            LayoutMirroring.childrenInherit: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Back) {
                    event.accepted = true
                    popup.close()
                    return
                }
                if (frame.screenState && (event.key === Qt.Key_Up || event.key === Qt.Key_Down))
                    event.accepted = frame.screenState.handlePanelKey(scope, flick, event.key)
            }

            Column {
                id: column
                spacing: 16

                Row {
                    spacing: 12
                    width: flick.width
                    PanelIcon {
                        id: titleIcon
                        name: frame.screenState ? frame.screenState.icon : ""
                        color: frame.accent
                        size: 24
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "panelTitle"
                        width: parent.width - titleIcon.width - parent.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignLeft
                        text: frame.screenState ? frame.screenState.title : ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 19
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }

                Flickable {
                    id: flick
                    objectName: "panelBody"
                    width: 440
                    height: Math.min(460, body.implicitHeight)
                    contentWidth: width
                    contentHeight: body.implicitHeight
                    clip: true
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: body
                        width: flick.width
                        spacing: 14
                    }
                }

                FocusTile {
                    id: okButton
                    objectName: "panelOk"
                    property bool panelControl: true
                    anchors.right: parent.right
                    radius: 10
                    padding: 10
                    leftPadding: 18
                    rightPadding: 18
                    onTap: if (frame.screenState) frame.screenState.ok()
                    Text {
                        text: Tr.tr("common.ok")
                        textFormat: Text.PlainText
                        color: frame.accent
                        font.pixelSize: 16
                        font.bold: true
                    }
                }
            }
        }
    }
}
