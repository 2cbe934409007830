pragma Singleton
import QtQml
import Vexo.I18n

// Texts for bindings: each function reads AppLanguage.code, so a binding that
// calls it is re-evaluated when the language changes.
QtObject {
    readonly property string code: AppLanguage.code
    readonly property bool rtl: AppLanguage.rtl

    function tr(key) {
        return AppLanguage.text(AppLanguage.code, key)
    }
    // args: an object of placeholder names and values, applied in its order.
    function trArgs(key, args) {
        return AppLanguage.textArgs(AppLanguage.code, key, args)
    }
}
