#pragma once

#include "history/ClipboardItem.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace brimla::cli {

// "2026-12-12T21:59:23.250Z": UTC, milliseconds.
std::string iso8601(SystemTime time);
// Which of "text", "rtf", "html", "image" the item holds, in that order.
std::vector<std::string> flavourNames(const ClipboardItem& item);
// The record as the command line prints it: id, contentType, title, sourceAppName, createdAt,
// flavours, isURL (and the text itself with `withText`).
nlohmann::json itemJSON(const ClipboardItem& item, bool withText);

} // namespace brimla::cli
