import QtQuick
import Vexo.Focus
import Vexo.Home
import Vexo.I18n

// The dashboard (home section 0): one vertically scrolling column of the
// hero with the watch-now strip, the quick categories card and the rails of
// films, series and channels. Everything it shows and every activation is
// its DashboardState's: sections come back as sectionRequested, items as
// the state's openItemRequested (the home screen's openItem).
Flickable {
    id: root
    objectName: "dashboardScroll"

    readonly property alias dashboardState: st
    // The home screen's "firstContent" node: the hero holds it while the
    // catalogue is empty, else the first quick card.
    property FocusNode firstContentNode: null
    readonly property alias hero: heroTile
    readonly property alias watchNowStrip: strip

    signal sectionRequested(int section)

    contentWidth: width
    contentHeight: column.height
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    DashboardState {
        id: st
        onSectionRequested: (section) => root.sectionRequested(section)
    }

    Column {
        id: column
        width: root.width
        spacing: 24

        Row {
            id: heroRow
            width: parent.width
            height: 520
            spacing: 20
            FocusTile {
                id: heroTile
                objectName: "heroTile"
                width: Math.round((parent.width - 20) * 0.7)
                height: 520
                radius: 24
                focusNode: st.hasItems ? null : root.firstContentNode
                onTap: st.activateHero()
                HologramHero {
                    id: hero
                    anchors.fill: parent
                }
            }
            WatchNowStrip {
                id: strip
                width: parent.width - heroTile.width - 20
                height: 520
                items: st.watchNow
                onItemActivated: (item, list, index) => st.activateWatchNow(index)
            }
        }

        AccentCard {
            id: quick
            objectName: "quickCategories"
            visible: st.hasItems
            width: parent.width
            height: visible ? quickColumn.height + 2 * padding : 0
            padding: 16
            accent: "#8B5CF6"
            clipContent: true
            Column {
                id: quickColumn
                width: quick.width - 2 * quick.padding
                spacing: 14
                Row {
                    spacing: 10
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 4
                        height: 20
                        radius: 2
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#8B5CF6" }
                            GradientStop { position: 1; color: "#00D4FF" }
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tr.tr("dash.quickCategories")
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.5
                    }
                }
                Flickable {
                    id: quickFlick
                    objectName: "quickList"
                    width: parent.width
                    height: 240
                    contentWidth: quickRow.width
                    contentHeight: 240
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: quickRow
                        // Rows start at the start side in both directions.
                        x: LayoutMirroring.enabled ? Math.max(0, quickFlick.width - width) : 0
                        height: 240
                        spacing: 14
                        leftPadding: 8
                        rightPadding: 8
                        Repeater {
                            model: st.quickCards
                            SectionCard {
                                required property var modelData
                                required property int index
                                objectName: "quick:" + modelData.section
                                anchors.verticalCenter: parent.verticalCenter
                                title: Tr.tr(modelData.titleKey)
                                countText: modelData.countText
                                icon: modelData.icon
                                accent: modelData.accent
                                backdropType: modelData.backdrop
                                focusNode: index === 0 ? root.firstContentNode : null
                                onActivated: st.activateQuickCard(index)
                            }
                        }
                    }
                }
            }
        }

        HorizontalRail {
            objectName: "movieRail"
            visible: st.movieRail.count > 0
            height: visible ? implicitHeight : 0
            width: parent.width
            title: Tr.tr("nav.movies")
            Repeater {
                model: st.movieRail
                PosterCard {
                    required property var model
                    required property int index
                    cardWidth: 160
                    height: 240
                    item: model
                    onActivated: st.activateRail("movie", index)
                }
            }
        }
        HorizontalRail {
            objectName: "seriesRail"
            visible: st.seriesRail.count > 0
            width: parent.width
            title: Tr.tr("nav.series")
            Repeater {
                model: st.seriesRail
                PosterCard {
                    required property var model
                    required property int index
                    cardWidth: 160
                    height: 240
                    item: model
                    onActivated: st.activateRail("series", index)
                }
            }
        }
        HorizontalRail {
            objectName: "liveRail"
            visible: st.liveRail.count > 0
            width: parent.width
            title: Tr.tr("nav.live")
            Repeater {
                model: st.liveRail
                ChannelCard {
                    required property var model
                    required property int index
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    cardWidth: 300
                    quality: "HD"
                    item: model
                    onActivated: st.activateRail("live", index)
                }
            }
        }
    }
}
