#pragma once
// The background country vote of the browsing sections: the plain copy of a
// kind's categories that a worker gets, the vote itself, and the executor
// that runs it (a thread-pool task by default; tests hand in their own).
#include "catalogue/classify/category_classification.h"

#include <QFuture>
#include <functional>
#include <utility>
#include <vector>

namespace vexo {

// Category name -> plain copies of its first items, in map order.
using PlainVoteInput = std::vector<std::pair<QString, std::vector<ContentItem>>>;

// At most this many items of a category go to the vote.
inline constexpr int kVoteItemsPerCategory = kMaxVoteItems;

// The categories that need a vote (not adult, no country in the name), each
// with plain copies of its first 200 items: empty id, kind "live", no logo,
// no category id, and extra data holding only "name", "title" and
// "stream_display_name" as text (none when the source has none of them).
PlainVoteInput plainVoteInput(const ItemsByCategory& categories);
ContentItem plainVoteItem(const ContentItem& item);

// inferCountryByVote of each category, in order. Runs on any thread.
InferredCountryCodes voteCountries(const PlainVoteInput& input);

// Runs voteCountries somewhere and hands back its future.
using VoteExecutor = std::function<QFuture<InferredCountryCodes>(PlainVoteInput input)>;
// A task of the global thread pool; an exception becomes the future's.
VoteExecutor threadPoolVoteExecutor();

} // namespace vexo
