#pragma once

#include "base/Clock.h"
#include "history/HistoryStore.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace brimla {

// What happened when the application opened its store.
struct StoreState {
    // The file name the old store was set aside under, when it could not be opened at launch.
    std::optional<std::string> resetBackupName;
};

struct StoreOpening {
    StoreResult<std::unique_ptr<HistoryStore>> store;
    StoreState state;
};

inline constexpr std::string_view storeFileName = "clipboard.store";

// "backup-<whole seconds since 1970>-clipboard.store".
std::string storeBackupName(SystemTime now);

// Creates the folder when missing; only its owner may enter it, also when an older version made it.
void makePrivateStoreFolder(const std::filesystem::path& folder);

// Opens <folder>/clipboard.store, creating the folder (private, as makePrivateStoreFolder makes it).
// A file that is not a history store, is
// damaged or has a schema this program does not know is moved aside, with its "-wal" and "-shm"
// companions, under the backup name (given back as the state's resetBackupName), readable by its
// owner only, and a fresh store is opened in its place; only the newest three set-aside stores
// are kept. A store that fails for a reason that passes (busy past the busy timeout,
// no permission, an input/output error) is left untouched and the failure returned, as is a fresh
// store that cannot be opened.
StoreOpening openStoreSettingAside(const std::filesystem::path& folder, const Clock& clock,
                                   const HistoryStore::Options& options = {});

} // namespace brimla
