#pragma once
// The three built-in translation tables, generated at build time from the data
// files by vexo_i18n_gen. Every array is sorted (languages by code, texts by
// key, both by byte order), so a lookup is two binary searches over constant
// data and nothing is built or loaded at start.
#include <QString>
#include <QStringView>
#include <cstddef>
#include <span>
#include <string_view>

namespace vexo::i18n {

struct TextEntry {
    std::string_view key;
    std::string_view text; // UTF-8
};

struct LanguageEntry {
    std::string_view code;
    const TextEntry* texts;
    std::size_t count;

    std::span<const TextEntry> entries() const { return { texts, count }; }
};

struct TranslationTable {
    std::string_view name;
    const LanguageEntry* languagesData;
    std::size_t languageCount;

    std::span<const LanguageEntry> languages() const { return { languagesData, languageCount }; }
    const LanguageEntry* language(QStringView code) const;
    // The UTF-8 text of key in language code, or nullptr.
    const std::string_view* text(QStringView code, QStringView key) const;
};

extern const TranslationTable coreTranslations;
extern const TranslationTable browseTranslations;
extern const TranslationTable featureTranslations;

// The tables in lookup order.
std::span<const TranslationTable* const> allTables();

} // namespace vexo::i18n
