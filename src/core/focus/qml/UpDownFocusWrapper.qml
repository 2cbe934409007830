import QtQuick
import Vexo.Focus

// Lets up and down leave a child that would keep them (a text field).
Item {
    id: root
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    UpDownFocusState {
        target: root
    }
}
