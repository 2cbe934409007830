#pragma once
// The process's AppLanguage for a test program: the choice is kept in memory
// instead of the preferences store, and the system offers American English.
#include "core/i18n/app_language.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace vexo::test {

inline AppLanguage* installMemoryLanguage(QObject* owner)
{
    auto stored = std::make_shared<std::optional<QString>>();
    auto* language = new AppLanguage(
        { [stored] { return *stored; },
            [stored](const QString& code) -> QCoro::Task<void> {
                *stored = code;
                co_return;
            } },
        [] {
            return SystemLocales { { QStringLiteral("en-US") }, QStringLiteral("en_US") };
        },
        owner);
    AppLanguage::install(language);
    return language;
}

} // namespace vexo::test
