#include "core/i18n/translation_tables.h"

#include <algorithm>

namespace vexo::i18n {
namespace {

// Codes and keys are plain ASCII (the generator enforces it), so comparing
// the UTF-16 argument with the stored bytes as Latin-1 keeps the byte order
// the arrays are sorted by.
int compare(std::string_view stored, QStringView wanted)
{
    return -wanted.compare(QLatin1String(stored.data(), qsizetype(stored.size())));
}

template <typename T, typename Proj> const T* find(std::span<const T> items, QStringView wanted, Proj proj)
{
    auto it = std::lower_bound(items.begin(), items.end(), wanted,
        [&](const T& item, QStringView w) { return compare(proj(item), w) < 0; });
    if (it == items.end() || compare(proj(*it), wanted) != 0)
        return nullptr;
    return &*it;
}

constexpr const TranslationTable* kTables[]
    = { &coreTranslations, &browseTranslations, &featureTranslations };

} // namespace

const LanguageEntry* TranslationTable::language(QStringView code) const
{
    return find(languages(), code, [](const LanguageEntry& l) { return l.code; });
}

const std::string_view* TranslationTable::text(QStringView code, QStringView key) const
{
    const LanguageEntry* lang = language(code);
    if (!lang)
        return nullptr;
    const TextEntry* entry = find(lang->entries(), key, [](const TextEntry& e) { return e.key; });
    return entry ? &entry->text : nullptr;
}

std::span<const TranslationTable* const> allTables()
{
    return kTables;
}

} // namespace vexo::i18n
