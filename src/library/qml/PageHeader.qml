import QtQuick

// A page title: a short cyan-to-violet bar, then the title in bold white.
Row {
    id: header
    property string title: ""
    spacing: 14

    Rectangle {
        width: 28
        height: 6
        radius: 3
        anchors.verticalCenter: parent.verticalCenter
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#00D4FF" }
            GradientStop { position: 1; color: "#8B5CF6" }
        }
    }
    Text {
        objectName: "pageHeaderTitle"
        text: header.title
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
        font.bold: true
    }
}
