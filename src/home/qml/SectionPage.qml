import QtQuick
import QtQuick.Controls.Basic
import Vexo.Home
import Vexo.Shell

// Sections 6 to 8: the favourites, playlists or settings page, loaded from
// the component the application registered under screenName
// (RootState.screenUrl). The home knows these pages only by their signals
// and properties: it hands them its values and acts on their requests.
Loader {
    id: view
    objectName: "sectionPage:" + view.screenName
    property HomeScreenState homeState
    property StackView stack: null
    property string screenName

    focus: true
    source: RootState.screenUrl(view.screenName)

    // The page's state: the favourites and settings pages take theirs as
    // screenState, the playlists page makes its own (pageState).
    readonly property QtObject pageState: {
        if (!view.item)
            return null
        if (view.item.pageState !== undefined)
            return view.item.pageState
        return view.item.screenState !== undefined ? view.item.screenState : null
    }

    onLoaded: {
        // Pages that push over themselves (the device screen) need the stack
        // the home sits on: they are not on it themselves.
        if (view.item.stack !== undefined)
            view.item.stack = Qt.binding(() => view.stack)
    }
    onStatusChanged: {
        if (status === Loader.Error || (status === Loader.Null && view.screenName !== ""))
            console.warn("[HOME] no page for the section " + view.screenName)
    }

    // A page pushed over the home (a dialog page, the device screen) went:
    // the section page reads its data again.
    function pageReturned() {
        const s = view.pageState
        if (!s)
            return
        if (s.refresh)
            s.refresh()
        if (s.reload) {
            s.reload()
            if (s.shown)
                s.shown()
        }
    }

    // What the settings page shows from the home.
    Binding {
        when: view.screenName === "settings" && view.pageState !== null
        target: view.pageState
        property: "firstNode"
        value: view.homeState.firstContentNode
        restoreMode: Binding.RestoreNone
    }
    Binding {
        when: view.screenName === "settings" && view.pageState !== null
        target: view.pageState
        property: "updateAvailable"
        value: view.homeState.updateAvailable
        restoreMode: Binding.RestoreNone
    }
    Binding {
        when: view.screenName === "settings" && view.pageState !== null
        target: view.pageState
        property: "appVersion"
        value: view.homeState.appVersion
        restoreMode: Binding.RestoreNone
    }

    // The pages' requests to the home.
    Connections {
        target: view.pageState
        ignoreUnknownSignals: true
        // Favourites: the inner depth decides the home's back key.
        function onDepthReported(depth) { view.homeState.onFavoritesDepthChanged(depth) }
        // Playlists: a playlist was chosen; the live section shows it.
        function onPlaylistChanged() { view.homeState.selectSection(1) }
        // Settings.
        function onSectionRequested(section) { view.homeState.selectSection(section) }
        function onAccountPanelRequested() { view.homeState.openAccountPanel() }
        function onUpdateDialogRequested() { view.homeState.openUpdateDialog() }
        // Hidden categories changed: browsing filters them again.
        function onHomeRebuildRequested() { view.homeState.rebuild() }
    }
}
