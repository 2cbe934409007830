#pragma once
// Small helpers shared by the JSON readers and writers of the stored records.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace vexo {

using OrderedJson = nlohmann::ordered_json;

// Compact JSON text with the member order kept and non-ASCII written as raw
// UTF-8. Invalid UTF-8 inside strings is replaced rather than throwing.
std::string dumpJson(const OrderedJson& value);
// Appends the same text as dumpJson to out, without a text of its own.
void appendJson(std::string& out, const OrderedJson& value);
QString dumpJsonText(const OrderedJson& value);

// Arrays and objects nest at most this deep in a JSON text read from outside
// or from storage. Real documents stay within a handful of levels; the bound
// keeps the recursive copies, dumps and readers of a document off the end of
// the stack, and stays below the parsers' own limits.
inline constexpr int kMaxJsonDepth = 256;

// Why a JSON text is refused before a parser reads it: arrays and objects
// nested deeper than kMaxJsonDepth, a closing bracket with nothing open, or
// a NUL byte outside a string (a parser would take it for the end of the
// text and accept whatever follows). None when the text passes; it may still
// be invalid JSON, which the parser then reports. Strings and their escapes
// are skipped, so brackets and NULs inside them do not count.
// outerDepth: the text is a piece that lies that deep inside a larger
// document (its brackets count from there; it may close none of the outer
// ones).
std::optional<QString> jsonStructureError(std::string_view text, int outerDepth = 0);

// Parses a JSON text after jsonStructureError; none when it is refused or
// not valid JSON (numbers beyond the range of a double included), with the
// reason in *error when given. Whitespace may surround the document, nothing
// else may follow it.
std::optional<OrderedJson> parseJson(std::string_view text, QString* error = nullptr);
std::optional<OrderedJson> parseJson(const QString& text, QString* error = nullptr);

// A JSON number as a 64-bit integer: an integer that fits, or a finite double
// inside the range with its fraction dropped. None for any other value, a
// number out of range included.
std::optional<qint64> jsonInteger(const OrderedJson& value);

// True for a JSON number token without fraction or exponent ("-12"): its
// digits are an exact id even beyond 64 bits.
bool isJsonIntegerToken(std::string_view token);

// The text form of any JSON value: strings as they are, integers exactly
// (64-bit ids included), integral doubles without a fraction ("17", never
// "17.0"), other numbers in their shortest form, booleans as "true" /
// "false", null as "null", objects and arrays as their JSON text.
QString jsonValueText(const OrderedJson& value);

// Text of a double in the same rule as jsonValueText.
QString jsonNumberText(double value);

inline QString toQString(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string toStdString(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}

// Reads an optional text member: none when missing or null; fails (throws
// JsonTypeError) when present with another type.
struct JsonTypeError {
    std::string key;
};
std::optional<QString> optionalTextMember(const OrderedJson& object, const char* key);

// The JSON form of an optional text: the string, or null for none.
inline OrderedJson optionalTextJson(const std::optional<QString>& value)
{
    return value ? OrderedJson(toStdString(*value)) : OrderedJson(nullptr);
}

} // namespace vexo
