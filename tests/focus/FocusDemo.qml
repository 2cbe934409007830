import QtQuick
import Vexo.Focus

// A small page made of the focus blocks: a top bar with two text fields and
// a button, a rail beside a 5-column grid inside a scrolling page, a
// horizontal rail that leaves its arrows to the policy, a switch row, a tile
// with a secondary control, and a dialog scope that opens over the page.
FocusRoot {
    id: root
    width: 1000
    height: 500

    property bool rtl: false
    property int taps: 0
    property int longPresses: 0
    property int backKeys: 0
    property int menuKeys: 0
    property bool switchValue: false
    property var switchRequests: []
    property string lastSubmit: ""
    property int submits: 0
    property bool dialogOpen: false

    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true

    Keys.onPressed: (e) => { if (e.key === Qt.Key_Back || e.key === Qt.Key_Escape) root.backKeys++ }

    Flickable {
        id: page
        objectName: "page"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        clip: true

        Column {
            id: column
            width: page.width
            spacing: 20

            Row {
                spacing: 20
                TvTextField {
                    objectName: "search1"
                    width: 300
                    height: 52
                    placeholderText: "Search"
                    onSubmitted: (t) => { root.lastSubmit = t; root.submits++ }
                }
                TvTextField {
                    objectName: "search2"
                    width: 300
                    height: 52
                    obscureText: true
                }
                FocusGlow {
                    objectName: "button"
                    width: 120
                    height: 52
                    radius: 12
                    onActivate: root.taps++
                }
            }

            Row {
                spacing: 20
                Column {
                    objectName: "rail"
                    spacing: 20
                    Repeater {
                        model: 4
                        FocusTile {
                            objectName: "rail" + index
                            width: 140
                            height: 100
                            radius: 10
                            autofocus: index === 0
                        }
                    }
                }
                Grid {
                    objectName: "grid"
                    columns: 5
                    spacing: 20
                    Repeater {
                        model: 40
                        FocusTile {
                            objectName: "tile" + index
                            width: 150
                            height: 100
                            radius: 10
                            onTap: root.taps++
                            onLongPress: root.longPresses++
                        }
                    }
                }
            }

            // Skipped by traversal: arrows and tab never land here.
            Rectangle {
                objectName: "skipped"
                width: 200
                height: 40
                color: "grey"
                Focus.label: "skipped"
                Focus.skipTraversal: true
            }

            ListView {
                id: hrail
                objectName: "hrail"
                width: page.width
                height: 100
                orientation: ListView.Horizontal
                spacing: 20
                FocusView.enabled: true
                model: 20
                delegate: FocusTile {
                    objectName: "h" + index
                    width: 180
                    height: 90
                }
            }

            Row {
                spacing: 20
                RemoteTapTarget {
                    objectName: "switch"
                    width: 300
                    height: 60
                    value: root.switchValue
                    onChanged: (v) => { root.switchRequests = root.switchRequests.concat([v]); root.switchValue = v }
                }
                KeyNavTile {
                    id: navTile
                    objectName: "navTile"
                    onMenuKey: root.menuKeys++
                    FocusTile {
                        objectName: "navTileMain"
                        width: 300
                        height: 60
                        FocusTile {
                            objectName: "navTileMenu"
                            focusNode: navTile.secondaryNode
                            anchors.right: parent.right
                            width: 50
                            height: 50
                        }
                    }
                }
                FocusTile {
                    objectName: "afterNavTile"
                    width: 150
                    height: 60
                }
            }
        }
    }

    FocusScope {
        id: dialog
        objectName: "dialog"
        visible: root.dialogOpen
        anchors.centerIn: parent
        width: 400
        height: 200
        Focus.label: "dialog"
        Focus.canRequestFocus: false
        Column {
            spacing: 20
            FocusTile { objectName: "dialogOk"; width: 300; height: 60; autofocus: true }
            FocusTile { objectName: "dialogCancel"; width: 300; height: 60 }
        }
    }
}
