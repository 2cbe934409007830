// Build-time generator of the translation tables.
//
//   vexo_i18n_gen <output.cpp> <table.json>...
//
// Each input file holds one table:
//   { "table": "<C++ name>", "languages": { "<code>": { "<key>": "<text>", ... }, ... } }
// The output defines, for every table, constant arrays sorted by language code
// and, inside each language, by key, so that lookups are binary searches over
// data that lives in the binary's read-only section (nothing is built at start).
//
// The generator refuses input it cannot represent faithfully: a file that is
// not valid JSON, a value that is not a string, an empty text, a code or key
// that is not plain ASCII of the expected form, or a table without "en".
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Table {
    std::string name;
    std::string ident;
    // code -> (key -> text); std::map gives the byte order the lookup relies on.
    std::map<std::string, std::map<std::string, std::string>> languages;
};

bool isLanguageCode(const std::string& s)
{
    if (s.size() < 2 || s.size() > 8)
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

bool isKey(const std::string& s)
{
    const auto dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= s.size())
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
    });
}

bool isIdentifier(const std::string& s)
{
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A C++ string literal holding the UTF-8 bytes of s. Only the characters that
// need it are escaped; non-ASCII bytes are written as octal escapes, which
// (unlike \x) never swallow a following character.
std::string literal(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '?':
            out += "\\?";
            break; // no trigraphs
        default:
            if (c < 0x20 || c >= 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string mangle(const std::string& code)
{
    std::string s = code;
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}

bool readTable(const std::string& path, Table& table, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    nlohmann::ordered_json doc;
    try {
        doc = nlohmann::ordered_json::parse(in);
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    if (!doc.is_object() || !doc.contains("table") || !doc["table"].is_string() || !doc.contains("languages")
        || !doc["languages"].is_object()) {
        error = path + ": expected an object with \"table\" and \"languages\"";
        return false;
    }
    table.name = doc["table"].get<std::string>();
    if (!isIdentifier(table.name)) {
        error = path + ": table name is not an identifier";
        return false;
    }
    for (const auto& [code, texts] : doc["languages"].items()) {
        if (!isLanguageCode(code)) {
            error = path + ": bad language code \"" + code + "\"";
            return false;
        }
        if (!texts.is_object()) {
            error = path + ": language \"" + code + "\" is not an object";
            return false;
        }
        auto& map = table.languages[code];
        for (const auto& [key, text] : texts.items()) {
            if (!isKey(key)) {
                error = path + ": bad key \"" + key + "\" in \"" + code + "\"";
                return false;
            }
            if (!text.is_string() || text.get<std::string>().empty()) {
                error = path + ": \"" + code + "\" / \"" + key + "\" is not a non-empty string";
                return false;
            }
            map[key] = text.get<std::string>();
        }
    }
    if (!table.languages.count("en")) {
        error = path + ": the table has no \"en\"";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: vexo_i18n_gen <output.cpp> <table.json>...\n";
        return 2;
    }
    std::vector<Table> tables;
    for (int i = 2; i < argc; ++i) {
        Table t;
        std::string error;
        if (!readTable(argv[i], t, error)) {
            std::cerr << "vexo_i18n_gen: " << error << '\n';
            return 1;
        }
        t.ident = t.name;
        tables.push_back(std::move(t));
    }

    std::ostringstream out;
    out << "// Generated by vexo_i18n_gen from the translation data files. Do not edit.\n"
           "#include \"core/i18n/translation_tables.h\"\n\n"
           "namespace vexo::i18n {\nnamespace {\n\n";
    for (const auto& t : tables) {
        for (const auto& [code, texts] : t.languages) {
            out << "constexpr TextEntry " << t.ident << '_' << mangle(code) << "[] = {\n";
            for (const auto& [key, text] : texts)
                out << "    {" << literal(key) << ", " << literal(text) << "},\n";
            out << "};\n\n";
        }
        out << "constexpr LanguageEntry " << t.ident << "_languages[] = {\n";
        for (const auto& [code, texts] : t.languages)
            out << "    {" << literal(code) << ", " << t.ident << '_' << mangle(code) << ", " << texts.size()
                << "},\n";
        out << "};\n\n";
    }
    out << "}  // namespace\n\n";
    for (const auto& t : tables)
        out << "const TranslationTable " << t.ident << "{" << literal(t.name) << ", " << t.ident
            << "_languages, " << t.languages.size() << "};\n";
    out << "\n}  // namespace vexo::i18n\n";

    // Write only when the content changed, so an unchanged table does not
    // recompile its users.
    const std::string text = out.str();
    {
        std::ifstream old(argv[1], std::ios::binary);
        if (old) {
            std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            if (previous == text)
                return 0;
        }
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        std::cerr << "vexo_i18n_gen: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
