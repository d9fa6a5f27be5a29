#pragma once

#include "content/API_Adaptor.h"

#include <functional>
#include <string>

/** A JSON reply just under the client's reply cap: `before`, then count
    objects separated by commas (each made by `entry` for its index, an
    object whose closing brace is left out), each padded with a "padding"
    member so that the whole reply ends 64 KiB short of the cap, then `after`. */
inline std::string jsonAtTheCap (const std::string& before, int count, const std::function<std::string (int)>& entry,
                                 const std::string& after)
{
    const std::string paddingKey (R"(,"padding":")");
    size_t fixed = before.size() + after.size();
    for (int i = 0; i < count; ++i)
        fixed += entry (i).size() + paddingKey.size() + 3; // the padding's quote, the brace, the comma

    const auto target = (size_t) API_Adaptor::maxReplyBytes - 64 * 1024;
    const auto padding = paddingKey + std::string (fixed < target ? (target - fixed) / (size_t) count : 0, 'x') + "\"";

    std::string json = before;
    json.reserve (target + 1024);
    for (int i = 0; i < count; ++i)
        json += entry (i) + padding + (i + 1 < count ? "}," : "}");
    return json + after;
}
