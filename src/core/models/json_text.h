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
QString dumpJsonText(const OrderedJson& value);

// Parses a JSON text; none when it is not valid JSON.
std::optional<OrderedJson> parseJson(std::string_view text);
std::optional<OrderedJson> parseJson(const QString& text);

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
