#include "catalogue/content/m3u_download.h"

namespace vexo {

std::unique_ptr<net::HttpClient> m3uDownloadClient(
    std::chrono::milliseconds receiveTimeout, const ContentTimings& timings)
{
    net::HttpClientConfig c;
    c.timings.connectTimeout = timings.m3uConnectTimeout;
    c.timings.sendTimeout = timings.m3uSendTimeout;
    c.timings.receiveTimeout = receiveTimeout;
    c.timings.slowBodyGrace = timings.m3uSlowBodyGrace;
    c.timings.minBodyBytesPerSecond = timings.m3uMinBodyBytesPerSecond;
    c.timings.totalTimeout = timings.m3uDownloadTimeLimit;
    c.bodySizeLimit = timings.m3uBodySizeLimit;
    c.statusRule = net::StatusRule::Only2xx;
    c.maxRedirects = 5;
    c.headers = { { "User-Agent", kM3uUserAgent }, { "Accept", "*/*" }, { "Connection", "keep-alive" } };
    return std::make_unique<net::HttpClient>(std::move(c));
}

} // namespace vexo
