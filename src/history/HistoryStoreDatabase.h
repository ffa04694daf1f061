#pragma once

// What the history store's source files share: its connection with the statements prepared on
// it, and how SQLite's failures read as the store's. Private to the store.

#include "base/Log.h"
#include "history/HistoryStore.h"
#include "history/Sqlite.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace brimla {

const Logger& storeLog();

// Which byte field of a record an item_data row holds.
enum class DataField : std::int64_t { image = 0, rtf = 1, html = 2 };

// Equal texts are found through an index on this hash rather than on the texts themselves,
// which may be large.
std::int64_t textHash(std::string_view text);

// What a failed SQLite call says about the file.
StoreFailure failureFromSqlite(int code);

struct HistoryStore::Database {
    sqlite::Connection connection;
    std::map<std::string, std::unique_ptr<sqlite::Statement>, std::less<>> statements;
    int busyTimeoutMilliseconds = 0; // as the store was opened with

    Database(const std::filesystem::path& file, bool readOnly, bool create)
        : connection(file, readOnly, create)
    {
    }

    // Prepared once per connection; nullptr when the SQL does not compile against this file.
    sqlite::Statement* statement(std::string_view sql);
    // Ends every prepared statement's run, so that none holds the connection's read transaction.
    void resetStatements();
};

} // namespace brimla
