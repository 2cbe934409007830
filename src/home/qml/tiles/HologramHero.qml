import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.Shell

// The dashboard's animated space scene, drawn from the nine clocks of its
// state: background, stars, the back satellites, the earth cross-fading
// between its 16 frames, the moon, the front satellites, the telemetry
// panels, the logo with its golden glow (or the "VEXO" wordmark when the
// logo is missing) and the corner brackets, in a panel with radius 24.
// The picture is never mirrored.
Item {
    id: root

    readonly property alias heroState: st
    readonly property bool logoMissing: logo.status === Image.Error
    readonly property real radius: 24

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // The state reads the run's motion setting when it is made and follows
    // every later change of it.
    HologramHeroState { id: st }
    Connections {
        target: Motion
        function onSettingChanged() {
            st.autoMotionStill = Motion.autoMotionStill
            st.motionSetting = Motion.setting === "full" ? 1 : (Motion.setting === "still" ? 2 : 0)
        }
    }

    // One layer of the four satellites (SatelliteOrbitPainter's layout):
    // the pictures once all four are loaded, else the drawn satellites.
    component SatelliteLayer: Item {
        id: satLayer
        property bool front: false
        readonly property bool pictures: st.satellites !== null
        anchors.fill: parent
        Repeater {
            model: 4
            Item {
                id: sat
                required property int index
                readonly property var rec: st.satelliteAt(index, satLayer.front, satLayer.width, satLayer.height,
                                                          st.orbit1, st.orbit2, st.orbit3, st.orbit4, satLayer.pictures)
                readonly property string asset: ["satellite_camera_transparent", "satellite_gold_transparent",
                                                 "satellite_hubble_transparent", "satellite_panels_transparent"][index]
                visible: rec.shown
                x: rec.shown ? rec.x : 0
                y: rec.shown ? rec.y : 0
                rotation: rec.shown ? rec.rotation : 0
                scale: rec.shown ? rec.scale : 1
                SatelliteShadow {
                    visible: satLayer.pictures
                    x: -width / 2
                    y: -height / 2
                    front: satLayer.front
                }
                Image {
                    visible: satLayer.pictures
                    width: 92
                    height: sourceSize.width > 0 ? 92 * sourceSize.height / sourceSize.width : 92
                    x: -width / 2
                    y: -height / 2
                    smooth: true
                    mipmap: true
                    source: satLayer.pictures ? HeroAssets.url(sat.asset) : ""
                }
                DrawnSatellite {
                    visible: !satLayer.pictures
                    x: -width / 2
                    y: -height / 2
                    orbit: sat.index
                }
            }
        }
    }

    // The outer glow; the opaque panel covers its inside.
    ShadowFrame {
        anchors.fill: parent
        radius: root.radius
        shadowColor: Qt.rgba(0.231, 0.51, 0.965, 0.16)
        shadowBlur: 80
        shadowSpread: 10
        fillInside: false
    }
    HeroBackdrop {
        anchors.fill: parent
        radius: root.radius
    }
    NebulaLayer {
        anchors.fill: parent
        clipRadius: root.radius
    }
    StarLayer {
        objectName: "heroStars"
        anchors.fill: parent
        clipRadius: root.radius
        phase: st.stars
    }
    SatelliteLayer {
        objectName: "heroBackOrbits"
        front: false
    }
    Item {
        id: earth
        anchors.fill: parent
        Image {
            objectName: "earthFrameA"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: HeroAssets.url(HeroAssets.earthFrame(st.earthFrameA))
            opacity: 1 - st.earthFade
        }
        Image {
            objectName: "earthFrameB"
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            smooth: true
            source: st.motionReduced ? "" : HeroAssets.url(HeroAssets.earthFrame(st.earthFrameB))
            opacity: st.earthFade
            visible: opacity > 0
        }
    }
    Item {
        id: moon
        objectName: "heroMoon"
        x: parent.width - 48 - width
        y: 24
        width: 76
        height: 76
        GlowBox {
            objectName: "moonGlow"
            anchors.fill: parent
            anchors.margins: -64
            margin: 64
            radius: 38
            shadowColor: "white"
            shadowBlur: 28
            shadowSpread: 4
            opacity: 0.12 + 0.10 * st.moonPulse
        }
        CircleImage {
            anchors.fill: parent
            asset: "moon"
        }
    }
    SatelliteLayer {
        objectName: "heroFrontOrbits"
        front: true
    }
    InfoRow {
        objectName: "telemetryLeft"
        x: 18
        y: 16
        opacity: st.telemetryOpacity
        rows: [["SAT", "ACTIVE"], ["LAT", "35.6 N"], ["LON", "139.6 E"], ["SIG", "98.7%"]]
    }
    InfoRow {
        objectName: "telemetryRight"
        x: parent.width - 18 - width
        y: 16
        opacity: st.telemetryOpacity
        alignEnd: true
        rows: [["UPLINK", "ON"], ["4K", "HDR"], ["FREQ", "12.24GHz"], ["ENC", "H.265"]]
    }
    Item {
        id: logoBox
        objectName: "heroLogo"
        width: 110
        height: root.logoMissing ? wordmark.height : Math.max(1, logo.paintedHeight)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        GlowBox {
            objectName: "logoGlowOuter"
            anchors.fill: parent
            anchors.margins: -200
            margin: 200
            radius: logoBox.height / 2
            shadowColor: "#8A5E12"
            shadowBlur: 80
            shadowSpread: 20
            opacity: 0.08 + 0.06 * st.logoPulse
        }
        GlowBox {
            objectName: "logoGlowInner"
            anchors.fill: parent
            anchors.margins: -110
            margin: 110
            radius: logoBox.height / 2
            shadowColor: "#D4A93C"
            shadowBlur: 45
            shadowSpread: 8
            opacity: 0.18 + 0.14 * st.logoPulse
        }
        Image {
            id: logo
            width: 110
            height: sourceSize.width > 0 ? 110 * sourceSize.height / sourceSize.width : 0
            anchors.centerIn: parent
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
            source: HeroAssets.url("vexo_logo_transparent_clean")
        }
        GoldWordmark {
            id: wordmark
            objectName: "heroWordmark"
            anchors.centerIn: parent
            visible: root.logoMissing
            text: "VEXO"
        }
    }
    Repeater {
        model: [[10, 10, 0], [root.width - 34, 10, 90], [root.width - 34, root.height - 34, 180], [10, root.height - 34, -90]]
        CornerBracket {
            required property var modelData
            x: modelData[0]
            y: modelData[1]
            width: 24
            height: 24
            rotation: modelData[2]
            color: Qt.rgba(0, 0.831, 1, 0.5)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: 1.5
        border.color: Qt.rgba(0, 0.831, 1, 0.22)
    }
}
