import QtQuick
import Vexo.Focus
import Vexo.Home

// A titled, horizontally scrolling row of tiles with back and forward
// arrow buttons, on an AccentCard. The entries are the rail's children, in
// order, 14 px apart with 4 px at both ends, in a row 240 px high. An arrow
// scrolls 300 px toward its side, clamped to the row's ends, in 400 ms on
// the ease-out cubic (0.215, 0.61, 0.355, 1); entries that take the focus
// are scrolled into view by the focus traversal. Rows follow the text
// direction.
AccentCard {
    id: root

    property string title
    // Set by every caller; the rail does not read it.
    property bool flag: true
    default property alias entries: row.data
    readonly property alias flickable: flick
    readonly property alias backButton: back
    readonly property alias forwardButton: forward
    readonly property real maxOffset: Math.max(0, flick.contentWidth - flick.width)
    readonly property bool rtl: LayoutMirroring.enabled
    // The distance scrolled from the row's start.
    readonly property real offset: rtl ? maxOffset - flick.contentX : flick.contentX

    function scrollRailBy(delta) {
        const target = TileLogic.railTarget(offset, delta, maxOffset)
        scroll.stop()
        scroll.from = flick.contentX
        scroll.to = rtl ? maxOffset - target : target
        scroll.start()
    }

    width: parent ? parent.width : 800
    height: column.implicitHeight + 2 * padding
    padding: 16
    highlighted: false
    clipContent: true

    component RailArrowButton: FocusTile {
        id: button
        property string icon
        radius: 8
        autofocus: false
        width: 32
        height: 32
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "#0D0D18"
            border.width: 1
            border.color: FocusLook.withAlpha(root.accent, 0.3)
            TileIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                name: button.icon
                color: root.accent
            }
        }
    }

    Column {
        id: column
        width: root.width - 2 * root.padding
        spacing: 16

        Row {
            id: header
            width: parent.width
            height: 32
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 4
                radius: 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: root.accent }
                    GradientStop { position: 1; color: "#8B5CF6" }
                }
            }
            Text {
                objectName: "railTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 20 - back.width - forward.width - 8 - 3 * parent.spacing
                text: root.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: Font.DemiBold
                font.letterSpacing: 0.5
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
            RailArrowButton {
                id: back
                objectName: "railBack"
                anchors.verticalCenter: parent.verticalCenter
                icon: root.rtl ? "arrow_forward" : "arrow_back"
                onTap: root.scrollRailBy(-300)
            }
            Item { width: 8 - parent.spacing; height: 1 }
            RailArrowButton {
                id: forward
                objectName: "railForward"
                anchors.verticalCenter: parent.verticalCenter
                icon: root.rtl ? "arrow_back" : "arrow_forward"
                onTap: root.scrollRailBy(300)
            }
        }

        Flickable {
            id: flick
            objectName: "railRow"
            width: parent.width
            height: 240
            contentWidth: row.width
            contentHeight: 240
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            // In right-to-left layouts the row starts at its right end.
            property bool placed: false
            function place() {
                if (root.rtl && !placed)
                    contentX = root.maxOffset
            }
            onContentWidthChanged: place()
            onWidthChanged: place()
            Component.onCompleted: place()
            onMovementStarted: placed = true

            Row {
                id: row
                // A row narrower than the rail starts at the start side.
                x: root.rtl ? Math.max(0, flick.width - width) : 0
                height: 240
                spacing: 14
                leftPadding: 4
                rightPadding: 4
            }

            NumberAnimation {
                id: scroll
                target: flick
                property: "contentX"
                duration: 400
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1.0, 1.0]
                onStarted: flick.placed = true
            }
        }
    }
}
