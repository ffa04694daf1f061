#pragma once

#include "history/HistoryStore.h"

#include <filesystem>
#include <memory>

namespace brimla::bench {

// A store file in a temporary folder holding `count` text items of realistic length, one a second,
// with a source application and, for one in ten, RTF and HTML flavours. Made once per count and
// copied for each benchmark that changes it.
std::filesystem::path storeWithItems(std::size_t count);

// A private copy of such a store, opened.
std::unique_ptr<HistoryStore> openCopyOfStoreWithItems(std::size_t count);

} // namespace brimla::bench
