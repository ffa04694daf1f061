#pragma once

#include "base/Result.h"
#include "base/UUID.h"
#include "history/ClipboardItem.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brimla {

namespace sqlite {
class Statement;
}

// Which records a fetch returns.
struct FetchDescriptor {
    // Only records whose text equals this exactly.
    std::optional<std::string> textContentEquals;
    // Only records whose text or source application contains this, ignoring case.
    std::optional<std::string> matchingSearch;
    // Newest createdAt first; without it the order is unspecified.
    bool newestFirst = false;
    std::optional<std::size_t> limit;
    std::size_t offset = 0;
};

// Why the store failed. A file that is not a history store, is damaged or has a schema this
// program does not know will never open; the other failures pass, so such a file is left alone.
enum class StoreFailure {
    notAStore,     // not a SQLite file, or another program's database
    damaged,       // SQLite finds the file corrupt
    unknownSchema, // a history store of a version or a shape this program does not read
    busy,          // another connection held a lock past the busy timeout
    noAccess,      // no permission to read or write the file or its folder, or a read-only medium
    other,         // anything else: an input/output error, a full disk, a missing file
};

// True for the failures that mean the file can never be opened as it is.
bool isUnusableStore(StoreFailure failure);

struct StoreError {
    StoreFailure failure = StoreFailure::other;
    // Says what failed and SQLite's or the system's reason.
    std::string description;
    bool operator==(const StoreError&) const = default;
};

template <typename T> using StoreResult = Result<T, StoreError>;

// The history store: a SQLite file in WAL mode, so the application and the command-line tool
// can use it at the same time. Changes are held in memory until save(); a save that fails keeps
// them for the next one, and fetches see them meanwhile. Used on one thread.
class HistoryStore final {
public:
    struct Options {
        bool readOnly = false;
        // When false, a missing file is an error instead of a new, empty store.
        bool createIfMissing = true;
        // How long a statement waits for another process's lock before failing.
        int busyTimeoutMilliseconds = 5000;
    };

    // Opens the store, creating it when the file is missing or empty and migrating it when its
    // schema is older. Fails with a reason when the file is not a history store of a schema this
    // program knows.
    static StoreResult<std::unique_ptr<HistoryStore>> open(const std::filesystem::path& file,
                                                           const Options& options);
    static StoreResult<std::unique_ptr<HistoryStore>> open(const std::filesystem::path& file)
    {
        return open(file, Options{});
    }
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const std::filesystem::path& file() const { return m_file; }

    void insert(const ClipboardItem& item);
    // Records the item's new field values; a byte field read from the store and not reassigned
    // keeps its stored bytes.
    void update(const ClipboardItem& item);
    void remove(const UUID& id);
    bool hasChanges() const { return !m_pending.empty(); }

    // The records the descriptor selects, unsaved changes included.
    StoreResult<std::vector<ClipboardItem>> fetch(const FetchDescriptor& descriptor);
    // The record with this id, or none when there is no such record.
    StoreResult<std::optional<ClipboardItem>> item(const UUID& id);
    StoreResult<std::size_t> count();

    // True when another connection (another process, or another store object on the same file)
    // has committed since this store last asked, or since it was opened. Its own saves do not
    // count, so a view can reload only for changes it did not make itself.
    StoreResult<bool> changedElsewhere();

    // Writes every pending change in one transaction; on failure nothing is written and the
    // changes stay pending.
    StoreResult<void> save();

private:
    struct Database;
    enum class ChangeKind { insert, update, remove };
    struct PendingChange {
        ChangeKind kind;
        ClipboardItem item;
        std::int64_t order; // ties of createdAt sort by this, newest first
    };
    struct Row {
        ClipboardItem item;
        std::int64_t order;
    };

    HistoryStore(std::filesystem::path file, std::shared_ptr<Database> database);
    StoreResult<std::vector<Row>> fetchRows(const FetchDescriptor& descriptor, std::size_t extra);
    // With `newestRows`, only among that many of the newest rows (and without the search index).
    StoreResult<std::vector<Row>> readMatchingRows(const FetchDescriptor& descriptor, std::size_t extra,
                                                   std::optional<std::size_t> newestRows);
    // Rows of the items table with these SQL clauses appended (fixed text; values are bound).
    StoreResult<std::vector<Row>> readRows(std::string_view clauses,
                                           const std::function<void(sqlite::Statement&)>& bind);
    // In HistoryStoreWrite.cpp; false leaves the reason with the connection.
    bool writeChange(const PendingChange& change);
    // Takes the record's entry out of the search index; nothing when the record is not stored.
    bool removeFromSearchIndex(const std::string& idText);
    // Inside the save's transaction: when no item is left, the search index is emptied too.
    bool emptySearchIndexOfEmptyStore();
    // After a save that removed items: the write-ahead log copied into the store and emptied.
    void forgetRemovedInWriteAheadLog();
    // SQLite's counter of commits by other connections; none when it cannot be read.
    std::optional<std::int64_t> dataVersion();
    // The connection's last failure, logged, after `what`.
    StoreError fail(const std::string& what);

    std::filesystem::path m_file;
    std::shared_ptr<Database> m_database;
    std::map<UUID, PendingChange> m_pending;
    std::vector<UUID> m_pendingOrder; // changes are written in the order they were made
    std::int64_t m_nextPendingOrder;
    std::int64_t m_seenDataVersion = 0;
};

} // namespace brimla
