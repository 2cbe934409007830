#include "core/models/json_text.h"

#include <charconv>
#include <cmath>

namespace vexo {

std::string dumpJson(const OrderedJson& value)
{
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

QString dumpJsonText(const OrderedJson& value)
{
    return toQString(dumpJson(value));
}

std::optional<OrderedJson> parseJson(std::string_view text)
{
    OrderedJson result = OrderedJson::parse(text.begin(), text.end(), nullptr, false);
    if (result.is_discarded())
        return std::nullopt;
    return result;
}

std::optional<OrderedJson> parseJson(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return parseJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString jsonNumberText(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.007199254740992e15)
        return QString::number(qint64(value));
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, res.ptr - buf);
}

QString jsonValueText(const OrderedJson& value)
{
    switch (value.type()) {
    case OrderedJson::value_t::string:
        return toQString(value.get_ref<const std::string&>());
    case OrderedJson::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case OrderedJson::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case OrderedJson::value_t::number_float:
        return jsonNumberText(value.get<double>());
    case OrderedJson::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case OrderedJson::value_t::null:
        return QStringLiteral("null");
    default:
        return dumpJsonText(value);
    }
}

std::optional<QString> optionalTextMember(const OrderedJson& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw JsonTypeError { key };
    return toQString(it->get_ref<const std::string&>());
}

} // namespace vexo
