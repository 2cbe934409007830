/*
 * Keeps one process-wide pointer to the table, neither owned nor locked here.
 */
#include "platform/mpv_api.h"

namespace vexo {
namespace {
const MpvApi* g_api = nullptr;
}
const MpvApi* mpvApi()
{
    return g_api;
}
void setMpvApi(const MpvApi* api)
{
    g_api = api;
}
} // namespace vexo
