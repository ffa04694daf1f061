#include "history/StoreOpening.h"

#include "history/HistoryStoreDatabase.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace brimla {

std::string storeBackupName(SystemTime now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return "backup-" + std::to_string(seconds) + "-" + std::string(storeFileName);
}

namespace {

constexpr std::size_t keptBackups = 3;

// The whole seconds in a set-aside store's name; none for any other name.
std::optional<long long> backupSeconds(const std::string& name)
{
    const std::string prefix = "backup-";
    const std::string suffix = "-" + std::string(storeFileName);
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        digits.size() > 18)
        return std::nullopt;
    return std::stoll(digits);
}

// Set-aside stores hold old history: only the newest few stay, each with its companions.
void removeOldBackups(const std::filesystem::path& folder)
{
    std::vector<std::pair<long long, std::string>> backups;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (const auto seconds = backupSeconds(name))
            backups.emplace_back(*seconds, name);
    }
    if (backups.size() <= keptBackups)
        return;
    std::sort(backups.begin(), backups.end(), std::greater<>());
    for (std::size_t i = keptBackups; i < backups.size(); ++i) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::error_code ignored;
            std::filesystem::remove(folder / (backups[i].second + suffix), ignored);
        }
    }
}

} // namespace

void makePrivateStoreFolder(const std::filesystem::path& folder)
{
    std::error_code ignored; // a failure shows when the store opens
    std::filesystem::create_directories(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
}

StoreOpening openStoreSettingAside(const std::filesystem::path& folder, const Clock& clock,
                                   const HistoryStore::Options& options)
{
    std::error_code ignored;
    makePrivateStoreFolder(folder);

    const std::filesystem::path file = folder / storeFileName;
    // A busy store has already been waited for through the busy timeout, SQLite trying again
    // meanwhile. Busy or not, a store that may open later is left as it is: setting it aside
    // would hide the user's history.
    auto opened = HistoryStore::open(file, options);
    if (opened)
        return StoreOpening{std::move(opened), {}};
    const StoreError& error = opened.error();
    if (!isUnusableStore(error.failure)) {
        storeLog().error("%s; leaving it as it is", error.description.c_str());
        return StoreOpening{std::move(opened), {}};
    }

    storeLog().error("%s; setting it aside", error.description.c_str());
    const std::string backup = storeBackupName(clock.now());
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::rename(folder / (std::string(storeFileName) + suffix), folder / (backup + suffix),
                                ignored);
        std::filesystem::permissions(folder / (backup + suffix),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ignored);
    }
    removeOldBackups(folder);
    return StoreOpening{HistoryStore::open(file, options), StoreState{backup}};
}

} // namespace brimla
