#pragma once
// Turning the panel's list answers into catalogue items. Pure functions on
// plain data: safe to run in a worker thread (the big stream lists are parsed
// with simdjson there).
#include "catalogue/classify/category_naming.h"
#include "core/models/content_item.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace vexo {

// Who the links of a list belong to.
struct RowContext {
    QString type; // "live", "movie" or "series"
    QString base; // xtreamBaseUrl of the server
    QString username;
    QString password;
    CategoryNameMap names; // category id -> name from the panel's category list
};

// The outcome of reading one list answer. A body that is not the expected
// JSON (not a list, a row of the wrong kind, a name that is an object) is a
// failure: ok false, with a short reason and no items.
struct RowsResult {
    bool ok = false;
    QString error;
    qsizetype rawCount = 0;
    ItemVector items;
};

// get_live_streams / get_vod_streams rows -> items of ctx.type, grouped by
// category (as the naming rules ask: groups in order of their first row).
RowsResult parseStreamRows(QByteArray body, const RowContext& ctx);
// get_series rows -> items of type "series" with compacted extra data
// (series_id, panel credentials, ...).
RowsResult parseSeriesRows(QByteArray body, const RowContext& ctx);

// A category list answer (small): the decoded list, or none when the body is
// not a JSON list (the reason in *error when given: refused by parseJson, or
// not a list).
std::optional<OrderedJson> parseJsonList(const QByteArray& body, QString* error = nullptr);
// A decoded body that must be an object; none otherwise.
std::optional<OrderedJson> parseJsonObject(const QByteArray& body, QString* error = nullptr);
// get_live_categories rows -> categories of type "live", in row order.
std::vector<ContentCategory> liveCategoriesFromRows(const OrderedJson& rows);

// The row's "direct_source" when it is an absolute http(s) URL with a host
// (trimmed); none otherwise.
std::optional<QString> directSourceUrl(const OrderedJson& row);
std::optional<QString> usableDirectSource(const QString& text);

} // namespace vexo
