import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vexo.I18n
import Vexo.Shell

// Shows DialogService's notices and confirmations, one at a time, and
// answers them. A notice's focus starts on "common.ok"; a confirmation's on
// "common.cancel", its "common.ok" is red. The back key or a tap outside
// closes either (a confirmation then answers false).
Item {
    id: host
    objectName: "dialogHost"
    anchors.fill: parent

    property var queue: []
    property var current: null
    property bool chosen: false
    readonly property alias popup: popup

    Connections {
        target: DialogService
        function onNoticeRequested(id, title, body) { host.enqueue({ "id": id, "confirm": false, "title": title, "body": body }) }
        function onConfirmRequested(id, title) { host.enqueue({ "id": id, "confirm": true, "title": title, "body": "" }) }
    }

    function enqueue(request) {
        queue.push(request)
        if (!current)
            showNext()
    }
    function showNext() {
        if (queue.length === 0) {
            current = null
            return
        }
        current = queue.shift()
        chosen = false
        popup.open()
    }
    function choose(value) {
        chosen = value
        popup.close()
    }

    component DialogButton: Rectangle {
        id: button
        property string text
        property color accent: "#00D4FF"
        signal activated()
        activeFocusOnTab: true
        width: Math.max(120, label.implicitWidth + 40)
        height: 44
        radius: 10
        color: activeFocus ? Qt.rgba(accent.r, accent.g, accent.b, 0.22) : Qt.rgba(1, 1, 1, 0.06)
        border.width: activeFocus ? 2 : 1
        border.color: activeFocus ? accent : Qt.rgba(1, 1, 1, 0.14)
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()
        Keys.onSelectPressed: activated()
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            color: button.accent
            font.pixelSize: 15
            font.bold: true
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: button.activated()
        }
    }

    Popup {
        id: popup
        objectName: "dialogPopup"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        focus: true
        padding: 24
        width: Math.min(520, (parent ? parent.width : 520) - 48)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        background: Rectangle {
            radius: 16
            color: "#141423"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.1)
        }
        onOpened: (host.current && host.current.confirm ? cancelButton : okButton).forceActiveFocus()
        onClosed: {
            if (host.current)
                DialogService.answer(host.current.id, host.chosen)
            Qt.callLater(host.showNext)
        }

        contentItem: FocusScope {
            implicitHeight: column.implicitHeight
            LayoutMirroring.enabled: Tr.rtl
            LayoutMirroring.childrenInherit: true
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Back) {
                    event.accepted = true
                    popup.close()
                }
            }
            Column {
                id: column
                width: parent.width
                spacing: 16
                Text {
                    objectName: "dialogTitle"
                    width: parent.width
                    text: host.current ? host.current.title : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "dialogBody"
                    width: parent.width
                    visible: text.length > 0
                    text: host.current ? host.current.body : ""
                    textFormat: Text.PlainText
                    color: "#D1D5DB"
                    font.pixelSize: 14
                    lineHeight: 1.4
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.right: parent.right
                    spacing: 12
                    DialogButton {
                        id: cancelButton
                        objectName: "dialogCancel"
                        visible: host.current !== null && host.current.confirm
                        text: Tr.tr("common.cancel")
                        KeyNavigation.right: okButton
                        KeyNavigation.left: okButton
                        onActivated: host.choose(false)
                    }
                    DialogButton {
                        id: okButton
                        objectName: "dialogOk"
                        text: Tr.tr("common.ok")
                        accent: host.current && host.current.confirm ? "#EF4444" : "#00D4FF"
                        KeyNavigation.left: cancelButton.visible ? cancelButton : null
                        KeyNavigation.right: cancelButton.visible ? cancelButton : null
                        onActivated: host.choose(true)
                    }
                }
            }
        }
    }
}
