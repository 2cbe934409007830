#include "core/i18n/app_language.h"
#include "core/storage/storage_service.h"

namespace vexo {

// The language lives in the preferences store as "language". The write is
// synchronous there; it throws before the store is initialised, which
// setLanguage passes on with the code left unchanged.
LanguageStorage defaultLanguageStorage()
{
    return {
        [] { return StorageService::instance().storedLanguage(); },
        [](const QString& code) -> QCoro::Task<void> {
            StorageService::instance().saveLanguage(code);
            co_return;
        },
    };
}

} // namespace vexo
