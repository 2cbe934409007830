import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vexo.Focus
import Vexo.I18n
import Vexo.Shell
import Vexo.Subtitles

// The release picker: every version of one language from the last search,
// with the one on screen, the tried ones and the confirmed ones marked. A
// bottom sheet over the video; activating a row downloads that version
// (ignored while a download or an automatic pick runs). Release and
// provider names come from the relay and are shown as plain text.
Popup {
    id: picker
    objectName: "releasePicker"
    required property PlayerSubtitles subs
    readonly property color accent: "#00D4FF"
    readonly property var rows: subs.releaseRows

    parent: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    x: 0
    width: parent ? parent.width : 0
    y: parent ? parent.height - height : 0
    height: Math.min(implicitHeight, (parent ? parent.height : 0) * 0.8)
    topPadding: 16
    leftPadding: 20
    rightPadding: 20
    bottomPadding: 28
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onOpened: focusTimer.restart()
    onClosed: {
        focusTimer.stop()
        picker.subs.closeReleasePicker()
    }

    // After the sheet's first frames, unless a row holds the focus already:
    // the preselected row (the first without one). The rows exist once the
    // list has its height, which can take a frame or two.
    Timer {
        id: focusTimer
        interval: 16
        repeat: true
        property int tries: 0
        onTriggered: {
            if (!picker.visible || list.activeFocusInside() || tries > 30) {
                stop()
                tries = 0
                return
            }
            ++tries
            const row = picker.subs.releasePickerFocusRow >= 0 ? picker.subs.releasePickerFocusRow : 0
            list.currentIndex = row
            list.positionViewAtIndex(row, ListView.Contain)
            const item = list.itemAtIndex(row)
            if (item)
                item.forceActiveFocus()
            if (item && item.activeFocus) {
                stop()
                tries = 0
            }
        }
    }

    background: Item {
        // Only the top corners are rounded.
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "#FF0A0A12"
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 18
            color: "#FF0A0A12"
        }
    }

    contentItem: FocusScope {
        implicitHeight: header.implicitHeight + 12 + list.contentHeight
        // Popups live in the window's overlay, outside the mirrored root.
        LayoutMirroring.enabled: Tr.rtl
        LayoutMirroring.childrenInherit: true

        Column {
            id: header
            width: parent.width
            spacing: 6
            Row {
                anchors.left: parent.left
                spacing: 0
                LanguageFlag {
                    code: picker.subs.releasePickerLang
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "releasePickerTitle"
                    text: picker.subs.releasePickerLangName
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: "  (" + picker.rows.length + ")"
                    textFormat: Text.PlainText
                    color: "#9CA3AF"
                    font.pixelSize: 15
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: Tr.tr("sub.pickRelease")
                textFormat: Text.PlainText
                color: "#9CA3AF"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }

        ListView {
            id: list
            objectName: "releaseList"
            anchors.top: header.bottom
            anchors.topMargin: 12
            width: parent.width
            height: parent.height - header.height - 12
            clip: true
            spacing: 8
            // A count, so a rebuild of the rows keeps the delegates (and the focus).
            model: picker.rows.length
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false

            function activeFocusInside() {
                for (let i = 0; i < list.count; ++i) {
                    const it = list.itemAtIndex(i)
                    if (it && it.activeFocus)
                        return true
                }
                return false
            }

            // The popup takes the arrow keys before the window's traversal.
            Keys.onPressed: (event) => {
                if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
                    return
                event.accepted = true
                let at = -1
                for (let i = 0; i < list.count; ++i) {
                    const it = list.itemAtIndex(i)
                    if (it && it.activeFocus)
                        at = i
                }
                const next = Math.max(0, Math.min(list.count - 1, at + (event.key === Qt.Key_Down ? 1 : -1)))
                // The list's focus scope gives the focus back to its current item.
                list.currentIndex = next
                list.positionViewAtIndex(next, ListView.Contain)
                const target = list.itemAtIndex(next)
                if (target)
                    target.forceActiveFocus()
            }

            delegate: FocusTile {
                id: row
                required property int index
                readonly property var modelData: picker.rows[index] || ({})
                objectName: "releaseRow" + index
                width: ListView.view.width
                radius: 10
                height: rowColumn.implicitHeight + 24
                onTap: {
                    // The choice closes the picker and with it this row.
                    const sheet = picker
                    if (sheet.subs.activateReleaseRow(row.index))
                        sheet.close()
                }

                Rectangle {
                    anchors.fill: parent
                    radius: row.radius
                    color: row.modelData.isCurrent ? Qt.rgba(0, 0.83, 1, 0.14) : Qt.rgba(1, 1, 1, 0.04)
                    border.width: 1
                    border.color: row.modelData.isCurrent ? Qt.rgba(0, 0.83, 1, 0.5) : "#1FFFFFFF"
                }

                Column {
                    id: rowColumn
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.right: icon.left
                    anchors.rightMargin: 12
                    y: 12
                    spacing: 6
                    Flow {
                        width: parent.width
                        spacing: 10
                        visible: children.length > 0
                        Text {
                            visible: row.modelData.versionText.length > 0
                            text: row.modelData.versionText
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 14
                            font.bold: true
                        }
                        Badge {
                            visible: row.modelData.isCurrent
                            icon: "\u25CF"
                            label: Tr.tr("sub.versionShown")
                            tone: picker.accent
                        }
                        Badge {
                            visible: row.modelData.tried
                            icon: "\u2713"
                            label: Tr.tr("sub.versionTried")
                            tone: "#10B981"
                        }
                        Badge {
                            visible: row.modelData.confirmed
                            icon: "\u2605"
                            label: row.modelData.confirmedText
                            tone: "#F59E0B"
                        }
                    }
                    Text {
                        objectName: "releaseName"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: row.modelData.releaseText
                        textFormat: Text.PlainText
                        color: row.modelData.n > 0 ? "#B0B0C0" : "white"
                        font.pixelSize: 14
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 4
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "releaseDetail"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: row.modelData.detailText
                        textFormat: Text.PlainText
                        color: "#9CA3AF"
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: icon
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.isCurrent ? "\u2714" : "\u2B07"
                    color: row.modelData.isCurrent ? picker.accent : "#9CA3AF"
                    font.pixelSize: 20
                }
            }
        }
    }

    component Badge: Row {
        id: badge
        property string icon
        property string label
        property color tone
        spacing: 3
        Text {
            text: badge.icon
            color: badge.tone
            font.pixelSize: 11
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: badge.label
            textFormat: Text.PlainText
            color: badge.tone
            font.pixelSize: 11
            font.weight: 600
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
