import QtQuick
import Vexo.Focus

// The single-line text field of every screen. Arrow keys land on the field
// as a whole (ring, no cursor); an activate key or a click starts editing;
// escape or a back key returns to the field as a whole.
Item {
    id: root

    property alias text: input.text
    property string placeholderText: ""
    property alias font: input.font
    property color textColor: "white"
    property color placeholderColor: "#80FFFFFF"
    property int enterKeyType: Qt.EnterKeyDefault
    property int horizontalAlignment: TextInput.AlignLeft
    property bool obscureText: false
    property bool autofocus: false
    property FocusNode navFocusNode: null
    property color cursorColor: "#00D4FF"
    property real radius: 12
    property color fillColor: "transparent"
    property real leftPadding: 16
    property real rightPadding: 16
    // An optional item placed at the start (a search icon).
    property Component leading: null
    readonly property FocusNode navNode: fieldState.navNode
    readonly property FocusNode editNode: fieldState.editNode
    readonly property bool editing: fieldState.editing
    readonly property alias fieldState: fieldState
    readonly property alias editor: input

    signal changed(string text)
    signal submitted(string text)

    implicitWidth: 320
    implicitHeight: 52

    TvTextFieldState {
        id: fieldState
        target: root
        editor: input
        navFocusNode: root.navFocusNode
        autofocus: root.autofocus
        onSubmitted: (t) => root.submitted(t)
    }

    // The focus ring: a 2 px accent border and the accent shadow, faded in
    // over 150 ms while the field (or its editor) has focus.
    property real ring: fieldState.navFocused ? 1 : 0
    Behavior on ring {
        enabled: RemoteNavigation.ringMs > 0
        NumberAnimation { duration: RemoteNavigation.ringMs }
    }
    readonly property color ringBorderColor: FocusLook.mix("transparent", FocusLook.accent, ring)
    readonly property GlowBox ringShadow: ringShadowLoader.item
    readonly property real ringShadowOpacity: ring

    Loader {
        id: ringShadowLoader
        anchors.fill: parent
        anchors.margins: -24
        active: root.ring > 0
        opacity: root.ring
        sourceComponent: GlowBox {
            margin: 24
            radius: root.radius
            shadowColor: FocusLook.withAlpha(FocusLook.accent, 0.45)
            shadowBlur: 14
            shadowSpread: 1
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.fillColor
        border.width: 2
        border.color: root.ringBorderColor
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onPressed: fieldState.startEditing()
    }

    Loader {
        id: leadingLoader
        sourceComponent: root.leading
        anchors.left: parent.left
        anchors.leftMargin: root.leftPadding
        anchors.verticalCenter: parent.verticalCenter
    }

    UpDownFocusWrapper {
        anchors.fill: parent
        anchors.leftMargin: root.leftPadding + (leadingLoader.item ? leadingLoader.width + 8 : 0)
        anchors.rightMargin: root.rightPadding

        TextInput {
            id: input
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            activeFocusOnTab: false
            clip: true
            color: root.textColor
            selectionColor: root.cursorColor
            horizontalAlignment: root.horizontalAlignment
            echoMode: root.obscureText ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            selectByMouse: true
            font.pixelSize: 18
            EnterKey.type: root.enterKeyType
            cursorDelegate: Rectangle {
                width: 2
                color: root.cursorColor
                visible: input.activeFocus
            }
            onTextEdited: root.changed(text)
            onAccepted: fieldState.submit(text)
        }

        Text {
            anchors.fill: input
            text: root.placeholderText
            textFormat: Text.PlainText
            color: root.placeholderColor
            font: input.font
            horizontalAlignment: root.horizontalAlignment
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            visible: input.text.length === 0
        }
    }
}
