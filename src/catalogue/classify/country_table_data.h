#pragma once
// Raw rows of the country table, generated from tools/countries/ as data.
// Strings are UTF-8; lists are separated by "|".

namespace vexo::classify_data {

struct RawCountryRow {
    const char* code;
    const char* displayName;
    int weight;
    const char* wordKeywords;
    const char* stemKeywords;
    const char* shortTokens;
    const char* aliasCodes;
};

extern const RawCountryRow kCountryRows[];
extern const int kCountryRowCount;

} // namespace vexo::classify_data
