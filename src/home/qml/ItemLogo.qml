import QtQuick

// A channel logo from an http(s) link, decoded at its shown size; a
// television mark when there is none or it fails.
Item {
    id: logo
    property string source
    readonly property bool usable: /^https?:\/\//i.test(source)
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Qt.rgba(1, 1, 1, 0.08)
        visible: image.status !== Image.Ready
        Text {
            anchors.centerIn: parent
            text: "\u25A3"
            textFormat: Text.PlainText
            color: "#00D4FF"
            font.pixelSize: parent.height * 0.5
        }
    }
    Image {
        id: image
        anchors.fill: parent
        source: logo.usable ? logo.source : ""
        sourceSize.width: width
        sourceSize.height: height
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        visible: status === Image.Ready
    }
}
