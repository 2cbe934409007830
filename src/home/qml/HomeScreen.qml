import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Home
import Vexo.I18n
import Vexo.Shell

// The home screen: the side rail and the content column (the top bar and
// the page below it, or the loading and error views alone). Every decision
// is HomeScreenState's; this file lays out and binds.
FocusScope {
    id: page
    objectName: "homeScreen"
    Focus.label: "homeScreen"

    readonly property alias homeState: st

    HomeScreenState {
        id: st
        view: page
    }

    Component.onCompleted: Qt.callLater(st.pageShown)
    // Coming back from a pushed page (the player): the dashboard reads the
    // recently watched list again; a section page inside the body is not on
    // the stack itself and hears of the return here.
    StackView.onActivated: {
        st.pageActivated()
        const shown = body.item
        if (shown && shown.dashboardState)
            shown.dashboardState.rebuild()
        if (shown && shown.pageState)
            shown.pageReturned()
    }

    // The back guard: back keys that reach the page (a text field in editing
    // keeps its own) go to the back decision.
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back)
            event.accepted = st.handleBack()
    }

    Rectangle { anchors.fill: parent; color: Theme.background }

    SideRail {
        id: rail
        objectName: "sideRail"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        selected: st.sectionIndex
        userName: st.userName
        onSelect: (index) => st.selectSection(index)
    }

    // The content column: region "contentColumn".
    Item {
        id: column
        objectName: "contentColumn"
        Focus.node: st.contentColumnNode
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: rail.right
        anchors.right: parent.right

        Item {
            id: topBarRegion
            objectName: "topBarRoot"
            Focus.node: st.topBarRootNode
            visible: st.topBarShown
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 24
            height: st.topBarShown ? topBar.implicitHeight : 0
            TopBar {
                id: topBar
                anchors.fill: parent
                homeState: st
            }
        }

        Item {
            id: pageRegion
            objectName: "pageRoot"
            Focus.node: st.pageRootNode
            anchors.top: st.topBarShown ? topBarRegion.bottom : parent.top
            anchors.topMargin: st.topBarShown ? 16 : 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24

            // One view per body and list identity: a new identity is a new
            // view, which starts at its top (or at the entry focus returns to).
            Loader {
                id: body
                objectName: "homeBody"
                anchors.fill: parent
                focus: true
                function pick() {
                    switch (st.body) {
                    case "loading": return loadingView
                    case "error": return errorView
                    case "search": return searchView
                    case "countries": return countriesView
                    case "categories": return categoriesView
                    case "channels": return channelsView
                    case "posters": return postersView
                    case "spinner": return spinnerView
                    case "noResults": return noResultsView
                    case "favorites": return favoritesView
                    case "playlists": return playlistsView
                    case "settings": return settingsView
                    default: return dashboardView
                    }
                }
                property string shownKey: ""
                function reload() {
                    if (shownKey === st.viewKey && sourceComponent)
                        return
                    shownKey = st.viewKey
                    sourceComponent = null
                    sourceComponent = pick()
                }
                Component.onCompleted: reload()
                Connections {
                    target: st
                    function onBodyChanged() { body.reload() }
                }
            }
        }
    }

    Component { id: loadingView; LoadingView { text: st.title } }
    Component { id: errorView; ErrorView { homeState: st } }
    Component { id: spinnerView; VoteSpinner {} }
    Component { id: searchView; SearchResultsView { homeState: st } }
    Component { id: countriesView; CountriesGrid { homeState: st } }
    Component { id: categoriesView; CategoryList { homeState: st } }
    Component { id: channelsView; ChannelList { homeState: st } }
    Component { id: postersView; PosterGrid { homeState: st } }
    Component { id: noResultsView; NoResultsView { homeState: st } }
    // Section 0: the dashboard, its scroll "dashboardScroll".
    Component {
        id: dashboardView
        Dashboard {
            firstContentNode: st.firstContentNode
            onSectionRequested: (section) => st.selectSection(section)
            Component.onCompleted: st.attachDashboard(dashboardState)
        }
    }
    // Sections 6 to 8: the favourites, playlists and settings pages, whose
    // components the application registers by name with RootState.
    Component { id: favoritesView; SectionPage { homeState: st; stack: page.StackView.view; screenName: "favorites" } }
    Component { id: playlistsView; SectionPage { homeState: st; stack: page.StackView.view; screenName: "playlists" } }
    Component { id: settingsView; SectionPage { homeState: st; stack: page.StackView.view; screenName: "settings" } }
}
