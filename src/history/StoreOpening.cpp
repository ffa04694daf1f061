#include "history/StoreOpening.h"

#include "base/Log.h"

#include <chrono>

namespace brimla {
namespace {

const Logger& storeLog()
{
    static const Logger logger("Store");
    return logger;
}

} // namespace

std::string storeBackupName(SystemTime now)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return "backup-" + std::to_string(seconds) + "-" + std::string(storeFileName);
}

HistoryStore::OpenResult openStoreSettingAside(const std::filesystem::path& folder, const Clock& clock,
                                               const HistoryStore::Options& options)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored); // a failure shows when the store opens

    const std::filesystem::path file = folder / storeFileName;
    // A busy store has already been waited for through the busy timeout, SQLite trying again
    // meanwhile. Busy or not, a store that may open later is left as it is: setting it aside
    // would hide the user's history.
    auto result = HistoryStore::open(file, options);
    if (result.store)
        return result;
    if (!isUnusableStore(result.failure)) {
        storeLog().error("%s; leaving it as it is", result.error.c_str());
        return result;
    }

    storeLog().error("%s; setting it aside", result.error.c_str());
    const std::string backup = storeBackupName(clock.now());
    std::filesystem::rename(file, folder / backup, ignored);
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::rename(folder / (std::string(storeFileName) + suffix), folder / (backup + suffix),
                                ignored);
    }
    StoreState::resetBackupName = backup;
    return HistoryStore::open(file, options);
}

} // namespace brimla
