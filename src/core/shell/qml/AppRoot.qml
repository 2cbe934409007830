import QtQuick
import QtQuick.Controls.Basic
import Vexo.Focus
import Vexo.Shell

// The root window: dark theme, text direction from the language code, the
// focus traversal group and the scaled shell around the page stack.
ApplicationWindow {
    id: window
    title: RootState.title
    width: 1280
    height: 720
    visible: true
    color: Theme.background

    palette.window: Theme.background
    palette.windowText: Theme.onSurface
    palette.base: Theme.surface
    palette.alternateBase: Theme.surface
    palette.text: Theme.onSurface
    palette.button: Theme.surface
    palette.buttonText: Theme.onSurface
    palette.brightText: Theme.onSurface
    palette.highlight: Theme.primary
    palette.highlightedText: Theme.onAccent
    palette.link: Theme.primary
    palette.toolTipBase: Theme.surface
    palette.toolTipText: Theme.onSurface
    palette.placeholderText: Qt.rgba(1, 1, 1, 0.5)

    readonly property alias navigator: navigator

    // The screens' navigation requests: a page goes over the current one
    // with its state, and goes again back to the page below.
    Connections {
        target: RootState
        function onPushRequested(page, screenState) {
            navigator.push(page, { "screenState": screenState }, StackView.Immediate)
        }
        function onPopRequested(screenState) {
            const top = navigator.currentItem
            if (top && navigator.depth > 1 && top.screenState === screenState)
                navigator.pop(undefined, StackView.Immediate)
        }
        function onDialogRequested(view, dialogState) {
            dialogLayer.open(view, dialogState)
        }
    }

    Item {
        id: root
        objectName: "appRoot"
        anchors.fill: parent
        LayoutMirroring.enabled: RootState.rightToLeft
        LayoutMirroring.childrenInherit: true

        // The application's one traversal group and outermost focus scope;
        // it takes the root's policy, made once for the run.
        FocusRoot {
            id: traversalGroup
            objectName: "traversalGroup"
            anchors.fill: parent
            Component.onCompleted: RootState.attachTraversalGroup(traversalGroup)

            ScaledAppShell {
                id: shell
                objectName: "shell"
                anchors.fill: parent

                StackView {
                    id: navigator
                    objectName: "navigator"
                    anchors.fill: parent
                    focus: true
                    initialItem: RootState.homePage.toString()
                }

                // Modal dialogs over every page, the newest on top. A dialog
                // takes the focus while it shows and emits finished() when
                // its state has closed; the focus then goes back to where it
                // was. A dialog that does not load dismisses its state.
                Item {
                    id: dialogLayer
                    objectName: "dialogLayer"
                    anchors.fill: parent
                    z: 100

                    function open(view, dialogState) {
                        const component = Qt.createComponent(view)
                        if (component.status !== Component.Ready) {
                            console.warn("[ROOT] dialog did not load: " + component.errorString())
                            if (dialogState && dialogState.dismiss)
                                dialogState.dismiss()
                            return
                        }
                        const previous = window.activeFocusItem
                        const dialog = component.createObject(dialogLayer, { "screenState": dialogState })
                        if (!dialog) {
                            if (dialogState && dialogState.dismiss)
                                dialogState.dismiss()
                            return
                        }
                        dialog.finished.connect(function() {
                            dialog.visible = false
                            dialog.destroy()
                            if (previous && previous.visible)
                                previous.forceActiveFocus()
                        })
                        dialog.forceActiveFocus()
                    }
                }
            }
        }

        // The shared notice and confirmation dialogs (DialogService).
        DialogHost {
            id: dialogHost
        }

        // The favourites toggle's dialogs and message, over every page (the
        // application registers the host, one per window). Its popups take
        // their keys themselves, outside the page traversal.
        Loader {
            objectName: "favoriteDialogLayer"
            anchors.fill: parent
            source: RootState.screenUrl("favoriteDialogs")
        }
    }
}
