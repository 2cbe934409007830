/*
 * Reduces a category map to small detached copies, then infers country codes from those copies
 * alone. plainVoteInput comes first and calls plainVoteItem for the items it keeps. voteCountries
 * reads nothing but that input, which lets the executor move it into a pool task.
 */
#include "home/country_vote.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace vexo {

namespace {

// The extra-data keys the vote reads.
constexpr const char* kVoteExtraKeys[] = { "name", "title", "stream_display_name" };

// A JSON string is taken as it is, since dump() would put quotes around it. Other values go
// through dump(), so the number 24 becomes the text 24.
QString jsonText(const OrderedJson& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

} // namespace

ContentItem plainVoteItem(const ContentItem& item)
{
    ContentItem plain;
    plain.name = item.name;
    plain.streamUrl = item.streamUrl;
    plain.category = item.category;
    plain.type = QStringLiteral("live");
    if (item.extraData && item.extraData->is_object()) {
        OrderedJson extra = OrderedJson::object();
        for (const char* key : kVoteExtraKeys) {
            const auto it = item.extraData->find(key);
            if (it != item.extraData->end() && !it->is_null())
                extra[key] = jsonText(*it).toStdString();
        }
        if (!extra.empty())
            plain.extraData = std::make_shared<const OrderedJson>(std::move(extra));
    }
    return plain;
}

PlainVoteInput plainVoteInput(const ItemsByCategory& categories)
{
    PlainVoteInput input;
    for (const auto& [name, items] : categories) {
        // The empty name skips the adult test but still faces the country test below.
        if (!name.isEmpty() && isAdultCategory(name))
            continue;
        if (countryCodeOf(name))
            continue;
        std::vector<ContentItem> plain;
        const size_t n = std::min(items.size(), size_t(kVoteItemsPerCategory));
        plain.reserve(n);
        for (size_t i = 0; i < n; ++i)
            plain.push_back(plainVoteItem(items[i]));
        input.emplace_back(name, std::move(plain));
    }
    return input;
}

InferredCountryCodes voteCountries(const PlainVoteInput& input)
{
    InferredCountryCodes out;
    // A category without items still gets an entry, voted on an empty list.
    for (const auto& [name, items] : input)
        out.insert(name, inferCountryByVote(items));
    return out;
}

VoteExecutor threadPoolVoteExecutor()
{
    return [](PlainVoteInput input) {
        // The task owns the moved input, so it does not depend on the caller's copy.
        return QtConcurrent::run([input = std::move(input)] { return voteCountries(input); });
    };
}

} // namespace vexo
