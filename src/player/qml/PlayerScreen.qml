import QtQuick
import Vexo.Player

// The player page: a black page with the video picture, fitted inside the
// page with its own aspect ratio, and the opening and error texts.
Item {
    id: root
    required property PlayerScreenState screenState

    readonly property real videoAspect: screenState.videoWidth > 0 && screenState.videoHeight > 0
                                        ? screenState.videoWidth / screenState.videoHeight : 16 / 9

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    MpvVideo {
        id: video
        objectName: "playerVideo"
        anchors.centerIn: parent
        width: Math.min(root.width, root.height * root.videoAspect)
        height: width / root.videoAspect
        engine: root.screenState.engine
        videoSize: root.screenState.videoSize
    }

    Text {
        objectName: "playerTitle"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 24
        visible: root.screenState.loading
        color: "white"
        font.pixelSize: 22
        textFormat: Text.PlainText
        text: root.screenState.title
    }

    Text {
        objectName: "playerError"
        anchors.centerIn: parent
        visible: root.screenState.errorMessage.length > 0
        color: "white"
        font.pixelSize: 20
        wrapMode: Text.Wrap
        width: Math.min(root.width - 48, 900)
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        text: root.screenState.errorMessage
    }
}
