import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// Every tile, painter and the hero with sample items, for looking at them:
// scene "tiles", "painters" or "dashboard".
Rectangle {
    id: root

    property string scene: "tiles"
    property var items: []
    property bool rtl: false
    property bool hovered: false
    readonly property var live: items.filter(i => i.type === "live")
    readonly property var films: items.filter(i => i.type === "movie")
    readonly property var series: items.filter(i => i.type === "series")
    readonly property alias dashboard: dashboardLoader.item

    width: 1920
    height: 1080
    color: "#020205"
    LayoutMirroring.enabled: rtl
    LayoutMirroring.childrenInherit: true

    component Caption: Text {
        color: "#9CA3AF"
        font.pixelSize: 12
        textFormat: Text.PlainText
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 24
        active: root.scene === "tiles"
        sourceComponent: Column {
            spacing: 18
            Row {
                spacing: 22
                Repeater {
                    model: [["sec.liveTv", "120+", "live_tv", "#00D4FF", 0], ["sec.movies", "13+", "movie", "#F59E0B", 1],
                            ["sec.series", "6+", "tv", "#8B5CF6", 2], ["sec.sports", "8+", "sports_soccer", "#10B981", 3],
                            ["sec.kids", "0+", "child_care", "#EC4899", 4]]
                    SectionCard {
                        required property var modelData
                        required property int index
                        objectName: "section" + index
                        title: Tr.tr(modelData[0])
                        countText: modelData[1]
                        icon: modelData[2]
                        accent: modelData[3]
                        backdropType: modelData[4]
                        h: index === 2 ? 1 : 0
                    }
                }
                Column {
                    spacing: 10
                    Caption { text: "section 1: focused; section 2: hover h = 1" }
                    LiveBadge { }
                    LiveBadge { animate: false; pulse: 1 }
                    InfoRow { rows: [["SAT", "ACTIVE"], ["LAT", "35.6 N"], ["LON", "139.6 E"], ["SIG", "98.7%"]] }
                    InfoRow { width: 200; alignEnd: true; rows: [["UPLINK", "ON"], ["4K", "HDR"], ["FREQ", "12.24GHz"]] }
                    Row {
                        spacing: 8
                        Repeater {
                            model: ["", "élan", "🇫🇷 France", "News 24/7", "Sports HD"]
                            Column {
                                required property var modelData
                                spacing: 2
                                ArtworkPlaceholder { width: 60; height: 68; radius: 10; item: ({ name: modelData }) }
                                Item {
                                    width: 60
                                    height: 40
                                    PlaceholderArt { item: ({ name: modelData }) }
                                }
                            }
                        }
                    }
                }
            }
            Row {
                spacing: 18
                Repeater {
                    model: 3
                    ChannelCard {
                        required property int index
                        objectName: "channel" + index
                        cardWidth: 300
                        item: root.live[index]
                    }
                }
                Repeater {
                    model: 4
                    PosterCard {
                        required property int index
                        objectName: "poster" + index
                        cardWidth: 160
                        height: 240
                        item: index < 2 ? root.films[index] : (index === 2 ? root.films[5] : root.series[0])
                    }
                }
            }
            Row {
                spacing: 18
                WatchNowStrip {
                    objectName: "stripFull"
                    width: 420
                    height: 520
                    items: root.live.slice(0, 7)
                }
                WatchNowStrip {
                    objectName: "stripEmpty"
                    width: 300
                    height: 300
                    items: []
                }
                Column {
                    spacing: 10
                    width: 900
                    Caption { text: "watch-now tile hovered (h = 1), focused, and plain" }
                    WatchNowTile { width: 380; item: root.live[3]; h: 1; hovered: true }
                    WatchNowTile { objectName: "tileFocused"; width: 380; item: root.live[4] }
                    WatchNowTile { width: 380; item: root.live[5] }
                    HorizontalRail {
                        width: 900
                        title: Tr.tr("nav.series")
                        Repeater {
                            model: root.series
                            PosterCard {
                                required property var modelData
                                cardWidth: 160
                                height: 240
                                item: modelData
                            }
                        }
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        anchors.margins: 24
        active: root.scene === "painters"
        sourceComponent: Column {
            spacing: 20
            Row {
                spacing: 16
                Repeater {
                    model: 5
                    SectionBackdrop {
                        required property int index
                        width: 195
                        height: 225
                        type: index
                    }
                }
                SectionBackdrop {
                    width: 390
                    height: 450
                    type: 0
                }
            }
            Row {
                spacing: 16
                Repeater {
                    model: ["News 24/7", "Sports HD", "", "Film 7", "Cinema"]
                    PlaceholderCanvas {
                        required property var modelData
                        width: 160
                        height: 120
                        name: modelData
                    }
                }
                Rectangle {
                    width: 120
                    height: 120
                    color: "#0A1428"
                    Repeater {
                        model: [[10, 10, 0], [86, 10, 90], [86, 86, 180], [10, 86, -90]]
                        CornerBracket {
                            required property var modelData
                            x: modelData[0]; y: modelData[1]; width: 24; height: 24
                            rotation: modelData[2]
                            color: Qt.rgba(0, 0.831, 1, 0.5)
                        }
                    }
                }
                Rectangle {
                    width: 500
                    height: 300
                    color: "#0A1428"
                    Starfield { anchors.fill: parent; phase: 0.3 }
                    SatelliteOrbits { anchors.fill: parent; front: false; orbit1: 0.1; orbit2: 0.3; orbit3: 0.55; orbit4: 0.8 }
                    SatelliteOrbits { anchors.fill: parent; front: true; orbit1: 0.1; orbit2: 0.3; orbit3: 0.55; orbit4: 0.8 }
                }
            }
        }
    }

    Loader {
        id: dashboardLoader
        anchors.fill: parent
        anchors.margins: 24
        active: root.scene === "dashboard"
        sourceComponent: Dashboard { }
    }
}
