#pragma once
// The playlist download client: one per load or probe, closed when it ends.
#include "catalogue/content/content_timings.h"
#include "core/net/http_client.h"

#include <memory>

namespace vexo {

inline constexpr char kM3uUserAgent[] = "VLC/3.0.18 LibVLC/3.0.18";

// Connect and send time-outs from timings, the given receive time-out, the
// slow-body rule, the total time limit and the body size limit from timings,
// at most 5 redirects, statuses 200 to 299, and the headers "User-Agent",
// "Accept" and "Connection". "Accept-Encoding: gzip, deflate" is sent by the
// HTTP client itself, which then also decodes the body.
std::unique_ptr<net::HttpClient> m3uDownloadClient(
    std::chrono::milliseconds receiveTimeout, const ContentTimings& timings = {});
inline std::unique_ptr<net::HttpClient> m3uDownloadClient()
{
    return m3uDownloadClient(ContentTimings::kM3uDefaultReceiveTimeout);
}

} // namespace vexo
