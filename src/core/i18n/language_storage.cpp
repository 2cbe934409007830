#include "core/i18n/app_language.h"

namespace vexo {

// Until the preferences store is wired here, the language is not persisted:
// nothing is stored and a choice lasts for the run.
LanguageStorage defaultLanguageStorage()
{
    return {
        [] { return std::optional<QString>(); },
        [](const QString&) -> QCoro::Task<void> { co_return; },
    };
}

}  // namespace vexo
