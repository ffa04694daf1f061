#include "history/HistoryStore.h"

#include "base/Log.h"
#include "base/Text.h"
#include "history/HistorySchema.h"
#include "history/HistorySearch.h"
#include "history/Sqlite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sqlite3.h>
#include <unistd.h>

namespace brimla {
namespace {

using sqlite::Statement;
using StepResult = sqlite::Statement::StepResult;

enum class DataField : std::int64_t { image = 0, rtf = 1, html = 2 };

const Logger& storeLog()
{
    static const Logger logger("Store");
    return logger;
}

// Equal texts are found through an index on this hash rather than on the texts themselves,
// which may be large.
std::int64_t textHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::int64_t>(hash);
}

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

// What a failed SQLite call says about the file.
StoreOpenFailure failureFromSqlite(int code)
{
    switch (code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreOpenFailure::busy;
    case SQLITE_CORRUPT:
        return StoreOpenFailure::damaged;
    case SQLITE_NOTADB:
        return StoreOpenFailure::notAStore;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return StoreOpenFailure::noAccess;
    default:
        return StoreOpenFailure::other;
    }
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

constexpr std::int64_t pendingOrderBase = std::int64_t{1} << 62;

constexpr std::string_view itemColumns =
    "SELECT pk, id, content_type, text_content, source_app_name, created_at, image_size, rtf_size, html_size "
    "FROM items";

} // namespace

struct HistoryStore::Database {
    sqlite::Connection connection;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements;

    Database(const std::filesystem::path& file, bool readOnly, bool create)
        : connection(file, readOnly, create)
    {
    }

    // Prepared once per connection; nullptr when the SQL does not compile against this file.
    Statement* statement(std::string_view sql)
    {
        auto it = statements.find(sql);
        if (it == statements.end()) {
            auto prepared = std::make_unique<Statement>(connection, sql);
            if (!prepared->isValid())
                return nullptr;
            it = statements.emplace(std::string(sql), std::move(prepared)).first;
        }
        it->second->reset();
        return it->second.get();
    }
};

bool isUnusableStore(StoreOpenFailure failure)
{
    return failure == StoreOpenFailure::notAStore || failure == StoreOpenFailure::damaged ||
           failure == StoreOpenFailure::unknownSchema;
}

HistoryStore::OpenResult HistoryStore::open(const std::filesystem::path& file, const Options& options)
{
    const auto failure = [&](StoreOpenFailure kind, const std::string& reason) {
        return OpenResult{nullptr, "cannot open the history store " + file.string() + ": " + reason, kind};
    };
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (!options.createIfMissing && !exists)
        return failure(StoreOpenFailure::other, "no such file");
    if (exists) {
        if (auto denied = accessDenied(file, options.readOnly))
            return failure(StoreOpenFailure::noAccess, *denied);
    }

    // SQLite itself would open a file of another kind, and on closing it could take the store's
    // "-wal" and "-shm" companions with it; refuse such a file before SQLite touches it.
    if (!looksLikeSqliteFile(file))
        return failure(StoreOpenFailure::notAStore, "file is not a database");

    auto database = std::make_shared<Database>(file, options.readOnly, options.createIfMissing);
    sqlite::Connection& connection = database->connection;
    // The failure SQLite reports for the last call, with its reason after `what`.
    const auto sqliteFailure = [&](const std::string& what = {}) {
        return failure(failureFromSqlite(connection.errorCode()), what + connection.error());
    };
    if (!connection.isOpen())
        return sqliteFailure();
    connection.setBusyTimeout(options.busyTimeoutMilliseconds);
    // Until the file is known to be a good store, closing must leave its write-ahead log in place.
    connection.setPersistentWal(true);

    // Reading the markers is the first access to the file: a file that is not SQLite fails here.
    std::int64_t applicationId = 0, storeVersion = 0, objectCount = 0;
    {
        Statement probe(connection, "SELECT (SELECT application_id FROM pragma_application_id), "
                                    "(SELECT user_version FROM pragma_user_version), "
                                    "(SELECT count(*) FROM sqlite_master)");
        if (!probe.isValid() || probe.step() != StepResult::row)
            return sqliteFailure();
        applicationId = probe.int64(0);
        storeVersion = probe.int64(1);
        objectCount = probe.int64(2);
    }

    const VersionedSchema& current = ClipboardMigrationPlan::current();
    const bool isNewFile = applicationId == 0 && storeVersion == 0 && objectCount == 0;
    if (isNewFile) {
        if (options.readOnly)
            return failure(StoreOpenFailure::other, "the store is empty");
        const std::string create =
            std::string("PRAGMA journal_mode=WAL; BEGIN IMMEDIATE;") + std::string(current.createStatements) +
            "PRAGMA application_id=" + std::to_string(historyStoreApplicationId) +
            "; PRAGMA user_version=" + std::to_string(current.storeVersion) + "; COMMIT;";
        if (!connection.execute(create)) {
            auto result = sqliteFailure();
            connection.execute("ROLLBACK");
            return result;
        }
    } else {
        if (applicationId != historyStoreApplicationId)
            return failure(StoreOpenFailure::notAStore, "the file is not a Brimla Clipboard history store");
        const auto* known = std::find_if(
            std::begin(ClipboardMigrationPlan::schemas), std::end(ClipboardMigrationPlan::schemas),
            [&](const VersionedSchema& s) { return s.storeVersion == storeVersion; });
        if (known == std::end(ClipboardMigrationPlan::schemas)) {
            return failure(StoreOpenFailure::unknownSchema,
                           "the store has schema version " + std::to_string(storeVersion) +
                               ", which this version does not know (it reads version " +
                               std::to_string(current.storeVersion) + ")");
        }
        for (const MigrationStage& stage : ClipboardMigrationPlan::stages) {
            if (stage.fromStoreVersion != storeVersion || options.readOnly)
                continue;
            const std::string migrate = "BEGIN IMMEDIATE;" + std::string(stage.statements) +
                                        "PRAGMA user_version=" + std::to_string(stage.toStoreVersion) +
                                        "; COMMIT;";
            if (!connection.execute(migrate)) {
                auto result = sqliteFailure("migration failed: ");
                connection.execute("ROLLBACK");
                return result;
            }
            storeVersion = stage.toStoreVersion;
        }
        if (storeVersion != current.storeVersion)
            return failure(StoreOpenFailure::unknownSchema, "the store has schema version " +
                                                                std::to_string(storeVersion) +
                                                                " and needs migrating");
        if (!connection.execute(current.verifyStatements)) {
            // Statements that do not compile against the tables; reading the tables may also be
            // what failed, and then SQLite's reason counts.
            auto result = sqliteFailure("its tables do not match schema " +
                                        std::string(current.versionIdentifier) + " (");
            result.error += ")";
            if (result.failure == StoreOpenFailure::other)
                result.failure = StoreOpenFailure::unknownSchema;
            return result;
        }
        if (!options.readOnly && !connection.execute("PRAGMA journal_mode=WAL"))
            return sqliteFailure();
    }
    if (!connection.execute("PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;"))
        return sqliteFailure();
    sqlite3_create_function_v2(connection.handle(), "brimla_search", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                               nullptr, searchFunction, nullptr, nullptr, nullptr);
    connection.setPersistentWal(false);

    return OpenResult{std::unique_ptr<HistoryStore>(new HistoryStore(file, std::move(database))), {}};
}

HistoryStore::HistoryStore(std::filesystem::path file, std::shared_ptr<Database> database)
    : m_file(std::move(file)), m_database(std::move(database)), m_nextPendingOrder(pendingOrderBase)
{
}

HistoryStore::~HistoryStore() = default;

void HistoryStore::fail(const std::string& what)
{
    m_lastError = what + ": " + m_database->connection.error();
    storeLog().error("%s", m_lastError.c_str());
}

void HistoryStore::insert(const ClipboardItem& item)
{
    auto it = m_pending.find(item.id);
    if (it != m_pending.end()) {
        // Deleted and inserted again before a save: the record stays, with these values.
        it->second.kind = it->second.kind == ChangeKind::insert ? ChangeKind::insert : ChangeKind::update;
        it->second.item = item;
        return;
    }
    m_pending.emplace(item.id, PendingChange{ChangeKind::insert, item, m_nextPendingOrder++});
    m_pendingOrder.push_back(item.id);
}

void HistoryStore::update(const ClipboardItem& item)
{
    auto it = m_pending.find(item.id);
    if (it != m_pending.end()) {
        if (it->second.kind == ChangeKind::remove)
            return; // a deleted record stays deleted
        it->second.item = item;
        return;
    }
    m_pending.emplace(item.id, PendingChange{ChangeKind::update, item, 0});
    m_pendingOrder.push_back(item.id);
}

void HistoryStore::remove(const Uuid& id)
{
    auto it = m_pending.find(id);
    if (it != m_pending.end() && it->second.kind == ChangeKind::insert) {
        // Never written: forgetting it is the whole deletion.
        m_pending.erase(it);
        m_pendingOrder.erase(std::find(m_pendingOrder.begin(), m_pendingOrder.end(), id));
        return;
    }
    if (it != m_pending.end()) {
        it->second.kind = ChangeKind::remove;
        return;
    }
    ClipboardItem removed;
    removed.id = id;
    m_pending.emplace(id, PendingChange{ChangeKind::remove, removed, 0});
    m_pendingOrder.push_back(id);
}

std::optional<std::vector<HistoryStore::Row>> HistoryStore::fetchRows(const FetchDescriptor& descriptor,
                                                                      std::size_t extra)
{
    std::string clauses;
    if (descriptor.textContentEquals)
        clauses += " WHERE text_hash = ?1 AND text_content = ?2";
    if (descriptor.matchingSearch)
        clauses += descriptor.textContentEquals ? " AND " : " WHERE ";
    if (descriptor.matchingSearch)
        clauses += "brimla_search(?5, text_content, source_app_name)";
    if (descriptor.newestFirst)
        clauses += " ORDER BY created_at DESC, pk DESC";
    // With pending changes the slice is taken after merging, so read from the start.
    const std::size_t offset = extra ? 0 : descriptor.offset;
    std::optional<std::size_t> limit = descriptor.limit;
    if (limit && extra)
        *limit += descriptor.offset + extra;
    if (limit || offset)
        clauses += " LIMIT ?3 OFFSET ?4";

    return readRows(clauses, [&](Statement& statement) {
        if (descriptor.textContentEquals) {
            statement.bind(1, textHash(*descriptor.textContentEquals));
            statement.bind(2, std::string_view(*descriptor.textContentEquals));
        }
        if (descriptor.matchingSearch)
            statement.bind(5, std::string_view(*descriptor.matchingSearch));
        if (limit || offset) {
            statement.bind(3, limit ? static_cast<std::int64_t>(*limit) : std::int64_t{-1});
            statement.bind(4, static_cast<std::int64_t>(offset));
        }
    });
}

std::optional<std::vector<HistoryStore::Row>>
HistoryStore::readRows(std::string_view clauses, const std::function<void(sqlite::Statement&)>& bind)
{
    Statement* statement = m_database->statement(std::string(itemColumns) + std::string(clauses));
    if (!statement) {
        fail("cannot read the history");
        return std::nullopt;
    }
    bind(*statement);

    std::weak_ptr<Database> weakDatabase = m_database;
    std::vector<Row> rows;
    StepResult step;
    while ((step = statement->step()) == StepResult::row) {
        const std::int64_t pk = statement->int64(0);
        const auto id = Uuid::parse(statement->text(1));
        const auto contentType = clipboardContentTypeFromRaw(statement->text(2));
        if (!id || !contentType) {
            storeLog().error("Skipping unreadable history record %lld", static_cast<long long>(pk));
            continue;
        }
        Row row{ClipboardItem{}, pk};
        ClipboardItem& item = row.item;
        item.id = *id;
        item.contentType = *contentType;
        item.textContent = statement->optionalText(3);
        item.sourceAppName = statement->optionalText(4);
        item.createdAt = timeFromSecondsSince1970(statement->real(5));
        const auto storedBytes = [&](int column, DataField field) {
            if (statement->isNull(column))
                return ExternalBytes();
            return ExternalBytes::stored(
                static_cast<std::size_t>(statement->int64(column)),
                [weakDatabase, pk, field]() -> std::optional<Bytes> {
                    auto database = weakDatabase.lock();
                    if (!database)
                        return std::nullopt;
                    Statement* read =
                        database->statement("SELECT bytes FROM item_data WHERE item_pk = ?1 AND field = ?2");
                    if (!read)
                        return std::nullopt;
                    read->bind(1, pk);
                    read->bind(2, static_cast<std::int64_t>(field));
                    if (read->step() != StepResult::row)
                        return std::nullopt;
                    Bytes bytes = read->blob(0);
                    read->reset();
                    return bytes;
                });
        };
        item.imageData = storedBytes(6, DataField::image);
        item.rtfData = storedBytes(7, DataField::rtf);
        item.htmlData = storedBytes(8, DataField::html);
        rows.push_back(std::move(row));
    }
    statement->reset();
    if (step == StepResult::error) {
        fail("cannot read the history");
        return std::nullopt;
    }
    return rows;
}

std::optional<std::vector<ClipboardItem>> HistoryStore::fetch(const FetchDescriptor& descriptor)
{
    auto rows = fetchRows(descriptor, m_pending.size());
    if (!rows)
        return std::nullopt;

    if (!m_pending.empty()) {
        // Unsaved changes win over what the file holds.
        std::erase_if(*rows, [&](const Row& row) { return m_pending.count(row.item.id) != 0; });
        for (const auto& [id, change] : m_pending) {
            if (change.kind == ChangeKind::remove)
                continue;
            if (descriptor.textContentEquals && change.item.textContent != descriptor.textContentEquals)
                continue;
            if (descriptor.matchingSearch && !matchesSearch(change.item, *descriptor.matchingSearch))
                continue;
            rows->push_back(Row{change.item, change.order});
        }
        if (descriptor.newestFirst) {
            std::stable_sort(rows->begin(), rows->end(), [](const Row& a, const Row& b) {
                if (a.item.createdAt != b.item.createdAt)
                    return a.item.createdAt > b.item.createdAt;
                return a.order > b.order;
            });
        }
        const std::size_t begin = std::min(descriptor.offset, rows->size());
        std::size_t end = rows->size();
        if (descriptor.limit)
            end = std::min(end, begin + *descriptor.limit);
        rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(end), rows->end());
        rows->erase(rows->begin(), rows->begin() + static_cast<std::ptrdiff_t>(begin));
    }

    std::vector<ClipboardItem> items;
    items.reserve(rows->size());
    for (Row& row : *rows)
        items.push_back(std::move(row.item));
    return items;
}

std::optional<ClipboardItem> HistoryStore::item(const Uuid& id)
{
    if (auto it = m_pending.find(id); it != m_pending.end()) {
        if (it->second.kind == ChangeKind::remove)
            return std::nullopt;
        return it->second.item;
    }
    const std::string idText = id.toString();
    auto rows = readRows(" WHERE id = ?1",
                         [&](Statement& statement) { statement.bind(1, std::string_view(idText)); });
    if (!rows || rows->empty())
        return std::nullopt;
    return std::move(rows->front().item);
}

std::optional<std::size_t> HistoryStore::count()
{
    if (!m_pending.empty()) {
        auto all = fetch(FetchDescriptor{});
        return all ? std::optional<std::size_t>(all->size()) : std::nullopt;
    }
    Statement* statement = m_database->statement("SELECT count(*) FROM items");
    if (!statement || statement->step() != StepResult::row) {
        fail("cannot count the history");
        return std::nullopt;
    }
    const auto result = static_cast<std::size_t>(statement->int64(0));
    statement->reset();
    return result;
}

bool HistoryStore::writeChange(const PendingChange& change)
{
    const ClipboardItem& item = change.item;
    if (change.kind == ChangeKind::remove) {
        Statement* remove = m_database->statement("DELETE FROM items WHERE id = ?1");
        if (!remove)
            return false;
        remove->bind(1, std::string_view(item.id.toString()));
        return remove->step() == StepResult::done;
    }

    const std::string idText = item.id.toString();
    const bool isInsert = change.kind == ChangeKind::insert;
    // A byte field read from the store and never reassigned keeps its stored bytes and size.
    const auto keeps = [&](const ExternalBytes& bytes) {
        return !isInsert && bytes.hasValue() && !bytes.isAssigned();
    };

    // Bytes read from the store and not loaded yet come from the very rows this change replaces
    // (an insert of a record the store already holds): load them before anything is written.
    const ExternalBytes* fields[] = {&item.imageData, &item.rtfData, &item.htmlData};
    const Bytes* values[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!keeps(*fields[i]))
            values[i] = fields[i]->get();
    }

    Statement* write = m_database->statement(
        isInsert
            ? "INSERT INTO items (id, content_type, text_content, text_hash, source_app_name, created_at, "
              "image_size, rtf_size, html_size) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
              "ON CONFLICT (id) DO UPDATE SET content_type = ?2, text_content = ?3, text_hash = ?4, "
              "source_app_name = ?5, created_at = ?6, image_size = ?7, rtf_size = ?8, html_size = ?9 "
              "RETURNING pk"
            : "UPDATE items SET content_type = ?2, text_content = ?3, text_hash = ?4, source_app_name = ?5, "
              "created_at = ?6, image_size = CASE WHEN ?10 THEN image_size ELSE ?7 END, "
              "rtf_size = CASE WHEN ?11 THEN rtf_size ELSE ?8 END, "
              "html_size = CASE WHEN ?12 THEN html_size ELSE ?9 END WHERE id = ?1 RETURNING pk");
    if (!write)
        return false;
    write->bind(1, std::string_view(idText));
    write->bind(2, rawValue(item.contentType));
    write->bind(3, item.textContent);
    if (item.textContent)
        write->bind(4, textHash(*item.textContent));
    write->bind(5, item.sourceAppName);
    write->bind(6, secondsSince1970(item.createdAt));
    for (int i = 0; i < 3; ++i) {
        // A size is recorded only with bytes to go with it: bytes that could not be read are absent.
        if (keeps(*fields[i]))
            write->bind(7 + i, static_cast<std::int64_t>(fields[i]->size()));
        else if (values[i])
            write->bind(7 + i, static_cast<std::int64_t>(values[i]->size()));
        if (!isInsert)
            write->bind(10 + i, static_cast<std::int64_t>(keeps(*fields[i])));
    }
    const StepResult step = write->step();
    if (step == StepResult::done)
        return true; // updated a record another process deleted meanwhile: nothing left to change
    if (step != StepResult::row)
        return false;
    const std::int64_t pk = write->int64(0);
    if (write->step() != StepResult::done)
        return false;

    for (int i = 0; i < 3; ++i) {
        if (keeps(*fields[i]))
            continue;
        Statement* clear = m_database->statement("DELETE FROM item_data WHERE item_pk = ?1 AND field = ?2");
        if (!clear)
            return false;
        clear->bind(1, pk);
        clear->bind(2, static_cast<std::int64_t>(i));
        if (clear->step() != StepResult::done)
            return false;
        const Bytes* value = values[i];
        if (!value)
            continue;
        Statement* store =
            m_database->statement("INSERT INTO item_data (item_pk, field, bytes) VALUES (?1, ?2, ?3)");
        if (!store)
            return false;
        store->bind(1, pk);
        store->bind(2, static_cast<std::int64_t>(i));
        store->bind(3, *value);
        if (store->step() != StepResult::done)
            return false;
    }
    return true;
}

HistoryStore::SaveResult HistoryStore::save()
{
    if (m_pending.empty())
        return {};
    sqlite::Connection& connection = m_database->connection;
    if (!connection.execute("BEGIN IMMEDIATE")) {
        fail("cannot save the history");
        return {false, m_lastError};
    }
    for (const Uuid& id : m_pendingOrder) {
        if (!writeChange(m_pending.at(id))) {
            fail("cannot save the history");
            connection.execute("ROLLBACK");
            return {false, m_lastError};
        }
    }
    if (!connection.execute("COMMIT")) {
        fail("cannot save the history");
        connection.execute("ROLLBACK");
        return {false, m_lastError};
    }
    m_pending.clear();
    m_pendingOrder.clear();
    return {};
}

} // namespace brimla
