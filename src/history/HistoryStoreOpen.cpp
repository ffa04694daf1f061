// Opening the history store: the file checked before SQLite touches it, then created, migrated
// or verified against the schema this program reads.

#include "base/Text.h"
#include "history/HistorySchema.h"
#include "history/HistoryStoreDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sqlite3.h>
#include <unistd.h>

namespace brimla {
namespace {

using sqlite::Connection;
using sqlite::Statement;
using StepResult = sqlite::Statement::StepResult;

// Every failure of one opening names the file.
class OpenFailures final {
public:
    explicit OpenFailures(const std::filesystem::path& file) : m_file(file) {}

    StoreError operator()(StoreFailure failure, const std::string& reason) const
    {
        return StoreError{failure, "cannot open the history store " + m_file.string() + ": " + reason};
    }
    // The failure SQLite reports for the connection's last call, with its reason after `what`.
    StoreError fromSqlite(const Connection& connection, const std::string& what = {}) const
    {
        return (*this)(failureFromSqlite(connection.errorCode()), what + connection.error());
    }

private:
    const std::filesystem::path& m_file;
};

// A missing or empty file becomes a new store; anything else must start with SQLite's header.
bool looksLikeSqliteFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return true; // missing, or unreadable: SQLite reports which
    char header[16] = {};
    in.read(header, sizeof header);
    const auto got = in.gcount();
    if (got == 0)
        return true;
    return got == sizeof header &&
           std::string_view(header, sizeof header) == std::string_view("SQLite format 3\0", 16);
}

// SQLite quietly opens a file it may not write read-only, and a file it may not read fails with a
// reason that does not say so; ask the system first.
std::optional<std::string> accessDenied(const std::filesystem::path& file, bool readOnly)
{
    if (::access(file.c_str(), readOnly ? R_OK : R_OK | W_OK) == 0 ||
        (errno != EACCES && errno != EPERM && errno != EROFS))
        return std::nullopt;
    return std::string(std::strerror(errno));
}

// The history is the user's alone. A new store starts as an empty file only its owner may read,
// and SQLite gives the "-wal" and "-shm" it makes the store's own mode; a store an older version
// made readable by others is tightened, with the companions it already has.
void makeStoreFilesPrivate(const std::filesystem::path& file, bool create)
{
    if (create) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ignored; // a file that is missing or not ours is left as it is
        std::filesystem::permissions(file.string() + suffix,
                                     std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                     std::filesystem::perm_options::remove, ignored);
    }
}

StoreResult<void> checkBeforeSqlite(const std::filesystem::path& file, const HistoryStore::Options& options,
                                    const OpenFailures& failed)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (!options.createIfMissing && !exists)
        return failed(StoreFailure::other, "no such file");
    if (exists) {
        if (auto denied = accessDenied(file, options.readOnly))
            return failed(StoreFailure::noAccess, *denied);
    }
    // SQLite itself would open a file of another kind, and on closing it could take the store's
    // "-wal" and "-shm" companions with it; refuse such a file before SQLite touches it.
    if (!looksLikeSqliteFile(file))
        return failed(StoreFailure::notAStore, "file is not a database");
    if (!options.readOnly)
        makeStoreFilesPrivate(file, options.createIfMissing && !exists);
    return StoreResult<void>::success();
}

// What the file says it is.
struct StoreMarkers {
    std::int64_t applicationID = 0;
    std::int64_t storeVersion = 0;
    std::int64_t objectCount = 0;

    bool isNewFile() const { return applicationID == 0 && storeVersion == 0 && objectCount == 0; }
};

// Reading the markers is the first access to the file: a file that is not SQLite fails here.
StoreResult<StoreMarkers> readMarkers(Connection& connection, const OpenFailures& failed)
{
    Statement probe(connection, "SELECT (SELECT application_id FROM pragma_application_id), "
                                "(SELECT user_version FROM pragma_user_version), "
                                "(SELECT count(*) FROM sqlite_master)");
    if (!probe.isValid() || probe.step() != StepResult::row)
        return failed.fromSqlite(connection);
    return StoreMarkers{probe.int64(0), probe.int64(1), probe.int64(2)};
}

// Runs a script of statements in one transaction, rolled back when a statement fails.
StoreResult<void> runTransaction(Connection& connection, const std::string& statements,
                                 const OpenFailures& failed, const std::string& what = {})
{
    if (connection.execute("BEGIN IMMEDIATE;" + statements + "COMMIT;"))
        return StoreResult<void>::success();
    StoreError error = failed.fromSqlite(connection, what);
    connection.execute("ROLLBACK");
    return error;
}

std::string joined(std::span<const std::string_view> statements)
{
    std::string script;
    for (const std::string_view statement : statements) {
        script += statement;
        script += '\n';
    }
    return script;
}

std::string settingVersion(std::int64_t storeVersion)
{
    return "PRAGMA user_version=" + std::to_string(storeVersion) + ";";
}

StoreResult<void> createSchema(Connection& connection, const HistoryStore::Options& options,
                               const OpenFailures& failed)
{
    if (options.readOnly)
        return failed(StoreFailure::other, "the store is empty");
    const VersionedSchema& current = ClipboardMigrationPlan::current();
    // WAL is set outside the transaction: SQLite does not change the journal mode inside one.
    if (!connection.execute("PRAGMA journal_mode=WAL"))
        return failed.fromSqlite(connection);
    return runTransaction(connection,
                          joined(current.createStatements) +
                              "PRAGMA application_id=" + std::to_string(historyStoreApplicationID) + ";" +
                              settingVersion(current.storeVersion),
                          failed);
}

// Only for a version checkIdentity() accepted.
const VersionedSchema& schemaOfVersion(std::int64_t storeVersion)
{
    return *std::find_if(std::begin(ClipboardMigrationPlan::schemas),
                         std::end(ClipboardMigrationPlan::schemas),
                         [&](const VersionedSchema& s) { return s.storeVersion == storeVersion; });
}

StoreResult<void> checkIdentity(const StoreMarkers& markers, const OpenFailures& failed)
{
    if (markers.applicationID != historyStoreApplicationID)
        return failed(StoreFailure::notAStore, "the file is not a Brimla Clipboard history store");
    const auto* known =
        std::find_if(std::begin(ClipboardMigrationPlan::schemas), std::end(ClipboardMigrationPlan::schemas),
                     [&](const VersionedSchema& s) { return s.storeVersion == markers.storeVersion; });
    if (known == std::end(ClipboardMigrationPlan::schemas)) {
        return failed(StoreFailure::unknownSchema,
                      "the store has schema version " + std::to_string(markers.storeVersion) +
                          ", which this version does not know (it reads version " +
                          std::to_string(ClipboardMigrationPlan::current().storeVersion) + ")");
    }
    return StoreResult<void>::success();
}

// Runs the stages from the file's version on; a read-only store is read as it is, and must then
// already be current.
StoreResult<void> migrate(Connection& connection, std::int64_t storeVersion,
                          const HistoryStore::Options& options, const OpenFailures& failed)
{
    for (const MigrationStage& stage : ClipboardMigrationPlan::stages) {
        if (stage.fromStoreVersion != storeVersion || options.readOnly)
            continue;
        const auto migrated =
            runTransaction(connection, joined(stage.statements) + settingVersion(stage.toStoreVersion),
                           failed, "migration failed: ");
        if (!migrated)
            return migrated;
        storeVersion = stage.toStoreVersion;
    }
    if (storeVersion != ClipboardMigrationPlan::current().storeVersion)
        return failed(StoreFailure::unknownSchema, "the store has schema version " +
                                                       std::to_string(storeVersion) + " and needs migrating");
    return StoreResult<void>::success();
}

StoreResult<void> verifySchema(Connection& connection, const VersionedSchema& schema,
                               const OpenFailures& failed)
{
    if (connection.execute(schema.verifyStatements))
        return StoreResult<void>::success();
    // Statements that do not compile against the tables; reading the tables may also be what
    // failed, and then SQLite's reason counts.
    StoreError error = failed.fromSqlite(connection, "its tables do not match schema " +
                                                         std::string(schema.versionIdentifier) + " (");
    error.description += ")";
    if (error.failure == StoreFailure::other)
        error.failure = StoreFailure::unknownSchema;
    return error;
}

// brimla_search(needle, text, app): the history search, run inside SQLite so that only matching
// rows become records. The folded needle is kept with the statement between rows.
void searchFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    auto* finder = static_cast<text::CaseInsensitiveFinder*>(sqlite3_get_auxdata(context, 0));
    if (!finder) {
        const auto* needle = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
        finder = new text::CaseInsensitiveFinder(needle ? needle : "");
        sqlite3_set_auxdata(context, 0, finder,
                            [](void* p) { delete static_cast<text::CaseInsensitiveFinder*>(p); });
        finder = static_cast<text::CaseInsensitiveFinder*>(sqlite3_get_auxdata(context, 0));
        if (!finder) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    bool found = false;
    for (int i = 1; i <= 2 && !found; ++i) {
        if (const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(arguments[i])))
            found = finder->isFoundIn(
                std::string_view(value, static_cast<std::size_t>(sqlite3_value_bytes(arguments[i]))));
    }
    sqlite3_result_int(context, found ? 1 : 0);
}

// brimla_fold(text): the text case-folded as the search folds it, for the search index; NULL stays
// NULL.
void foldFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto* value = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    if (!value) {
        sqlite3_result_null(context);
        return;
    }
    const std::string folded = text::caseFolded(
        std::string_view(value, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
    sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Before anything else: a migration fills the search index through brimla_fold.
void registerFunctions(Connection& connection)
{
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(connection.handle(), "brimla_search", 3, flags, nullptr, searchFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(connection.handle(), "brimla_fold", 1, flags, nullptr, foldFunction, nullptr,
                               nullptr, nullptr);
}

// Brings a file that is not new up to the current schema and checks its tables.
StoreResult<void> prepareExistingStore(Connection& connection, const StoreMarkers& markers,
                                       const HistoryStore::Options& options, const OpenFailures& failed)
{
    if (auto identified = checkIdentity(markers, failed); !identified)
        return identified;
    // The file's tables are checked against its own version before a migration touches them, so
    // that a damaged layout reads as one rather than as a migration that failed.
    if (auto verified = verifySchema(connection, schemaOfVersion(markers.storeVersion), failed); !verified)
        return verified;
    if (auto migrated = migrate(connection, markers.storeVersion, options, failed); !migrated)
        return migrated;
    if (auto verified = verifySchema(connection, ClipboardMigrationPlan::current(), failed); !verified)
        return verified;
    if (!options.readOnly && !connection.execute("PRAGMA journal_mode=WAL"))
        return failed.fromSqlite(connection);
    return StoreResult<void>::success();
}

} // namespace

bool isUnusableStore(StoreFailure failure)
{
    return failure == StoreFailure::notAStore || failure == StoreFailure::damaged ||
           failure == StoreFailure::unknownSchema;
}

StoreResult<std::unique_ptr<HistoryStore>> HistoryStore::open(const std::filesystem::path& file,
                                                              const Options& options)
{
    const OpenFailures failed(file);
    if (auto checked = checkBeforeSqlite(file, options, failed); !checked)
        return checked.error();

    auto database = std::make_shared<Database>(file, options.readOnly, options.createIfMissing);
    Connection& connection = database->connection;
    if (!connection.isOpen())
        return failed.fromSqlite(connection);
    database->busyTimeoutMilliseconds = options.busyTimeoutMilliseconds;
    connection.setBusyTimeout(options.busyTimeoutMilliseconds);
    // Until the file is known to be a good store, closing must leave its write-ahead log in place.
    connection.setPersistentWal(true);
    registerFunctions(connection);

    const auto markers = readMarkers(connection, failed);
    if (!markers)
        return markers.error();
    const auto prepared = markers->isNewFile()
                              ? createSchema(connection, options, failed)
                              : prepareExistingStore(connection, markers.value(), options, failed);
    if (!prepared)
        return prepared.error();

    // What is deleted is overwritten, not left in free pages for anyone holding the file.
    if (!connection.execute("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON;"))
        return failed.fromSqlite(connection);
    connection.setPersistentWal(false);
    return std::unique_ptr<HistoryStore>(new HistoryStore(file, std::move(database)));
}

} // namespace brimla
