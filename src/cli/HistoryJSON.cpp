/*
 * Builds the JSON records that the command line prints for history items. iso8601 formats a UTC
 * timestamp with milliseconds, flavourNames lists the flavours an item holds, and itemJSON
 * combines both with the item's other fields.
 */
#include "cli/HistoryJSON.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

namespace brimla::cli {

std::string iso8601(SystemTime time)
{
    const auto milliseconds = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    // Floor division keeps the fraction non-negative before the epoch. -1500 ms gives
    // (-1500-999)/1000 = -2 seconds and a fraction of 500, that is 1969-12-31T23:59:58.500Z.
    const std::time_t seconds =
        static_cast<std::time_t>(milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000);
    const long fraction = static_cast<long>(milliseconds - static_cast<long long>(seconds) * 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
    return buffer;
}

std::vector<std::string> flavourNames(const ClipboardItem& item)
{
    std::vector<std::string> names;
    if (item.textContent)
        names.emplace_back("text");
    if (item.rtfData)
        names.emplace_back("rtf");
    if (item.htmlData)
        names.emplace_back("html");
    if (item.imageData)
        names.emplace_back("image");
    return names;
}

nlohmann::json itemJSON(const ClipboardItem& item, bool withText)
{
    nlohmann::json json;
    json["id"] = item.id.toString();
    json["contentType"] = std::string(rawValue(item.contentType));
    json["title"] = item.displayTitle();
    json["sourceAppName"] =
        item.sourceAppName ? nlohmann::json(*item.sourceAppName) : nlohmann::json(nullptr);
    json["createdAt"] = iso8601(item.createdAt);
    json["flavors"] = flavourNames(item);
    json["isURL"] = item.isURL();
    // Only show passes withText; list leaves the text out.
    if (withText)
        json["text"] = item.textContent ? nlohmann::json(*item.textContent) : nlohmann::json(nullptr);
    return json;
}

} // namespace brimla::cli
