#include "history/HistoryStore.h"

#include "base/Text.h"
#include "history/HistorySearch.h"
#include "history/HistoryStoreDatabase.h"

#include <algorithm>
#include <sqlite3.h>

namespace brimla {
namespace {

using sqlite::Statement;
using StepResult = sqlite::Statement::StepResult;

constexpr std::int64_t pendingOrderBase = std::int64_t{1} << 62;

// A page of search results is first looked for among this many times as many of the newest rows:
// a needle in one item of twenty or more fills it there.
constexpr std::size_t searchProbeFactor = 20;

constexpr std::string_view itemColumns =
    "SELECT pk, id, content_type, text_content, source_app_name, created_at, image_size, rtf_size, html_size "
    "FROM items";

// The search index's query for a needle: every trigram of the folded needle, which an item must
// all hold to contain it (the index keeps no positions, so the search itself decides). None for a
// needle of fewer than three characters, which has no trigram to look up: those searches scan.
std::optional<std::string> searchIndexQuery(std::string_view needle)
{
    const std::string folded = text::caseFolded(needle);
    std::vector<std::size_t> starts; // of each character
    for (std::size_t i = 0; i < folded.size(); ++i)
        if ((static_cast<unsigned char>(folded[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() < 3)
        return std::nullopt;
    starts.push_back(folded.size());
    std::string query;
    for (std::size_t c = 0; c + 3 < starts.size(); ++c) {
        query += query.empty() ? "\"" : " \"";
        for (std::size_t i = starts[c]; i < starts[c + 3]; ++i) {
            query += folded[i];
            if (folded[i] == '"')
                query += '"'; // a quote inside a string is written twice
        }
        query += '"';
    }
    return query;
}

} // namespace

HistoryStore::HistoryStore(std::filesystem::path file, std::shared_ptr<Database> database)
    : m_file(std::move(file)), m_database(std::move(database)), m_nextPendingOrder(pendingOrderBase)
{
    m_seenDataVersion = dataVersion().value_or(0);
}

HistoryStore::~HistoryStore() = default;

StoreError HistoryStore::fail(const std::string& what)
{
    const sqlite::Connection& connection = m_database->connection;
    StoreError error{failureFromSqlite(connection.errorCode()), what + ": " + connection.error()};
    storeLog().error("%s", error.description.c_str());
    return error;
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

void HistoryStore::remove(const UUID& id)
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

StoreResult<std::vector<HistoryStore::Row>> HistoryStore::fetchRows(const FetchDescriptor& descriptor,
                                                                    std::size_t extra)
{
    // A page of a search is looked for among the newest rows first: a common needle fills it
    // there, long before the index has listed its every match (tens of thousands of them).
    const bool searchPage = descriptor.matchingSearch && descriptor.newestFirst && descriptor.limit &&
                            !descriptor.textContentEquals;
    if (!searchPage)
        return readMatchingRows(descriptor, extra, std::nullopt);
    const std::size_t wanted = descriptor.offset + *descriptor.limit + extra;
    auto newest = readMatchingRows(descriptor, extra, wanted * searchProbeFactor);
    if (!newest || newest->size() == (extra ? wanted : *descriptor.limit))
        return newest;
    return readMatchingRows(descriptor, extra, std::nullopt);
}

StoreResult<std::vector<HistoryStore::Row>>
HistoryStore::readMatchingRows(const FetchDescriptor& descriptor, std::size_t extra,
                               std::optional<std::size_t> newestRows)
{
    const std::optional<std::string> indexQuery = descriptor.matchingSearch && !newestRows
                                                      ? searchIndexQuery(*descriptor.matchingSearch)
                                                      : std::nullopt;
    std::string clauses;
    if (descriptor.textContentEquals)
        clauses += " WHERE text_hash = ?1 AND text_content = ?2";
    if (descriptor.matchingSearch)
        clauses += descriptor.textContentEquals ? " AND " : " WHERE ";
    // The newest rows are those from the oldest time among them on (ties of that time included),
    // so the walk down the time index stops as soon as the page is full.
    if (newestRows)
        clauses += "created_at >= IFNULL((SELECT created_at FROM items ORDER BY created_at DESC, pk DESC "
                   "LIMIT 1 OFFSET ?7), -1e308) AND ";
    // The index narrows the rows; the search itself still decides, so both ways answer alike.
    if (indexQuery)
        clauses += "pk IN (SELECT rowid FROM item_search WHERE item_search MATCH ?6) AND ";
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
        if (indexQuery)
            statement.bind(6, std::string_view(*indexQuery));
        if (newestRows)
            statement.bind(7, static_cast<std::int64_t>(*newestRows) - 1);
        if (limit || offset) {
            statement.bind(3, limit ? static_cast<std::int64_t>(*limit) : std::int64_t{-1});
            statement.bind(4, static_cast<std::int64_t>(offset));
        }
    });
}

StoreResult<std::vector<HistoryStore::Row>>
HistoryStore::readRows(std::string_view clauses, const std::function<void(sqlite::Statement&)>& bind)
{
    Statement* statement = m_database->statement(std::string(itemColumns) + std::string(clauses));
    if (!statement)
        return fail("cannot read the history");
    bind(*statement);

    std::weak_ptr<Database> weakDatabase = m_database;
    std::vector<Row> rows;
    StepResult step;
    while ((step = statement->step()) == StepResult::row) {
        const std::int64_t pk = statement->int64(0);
        const auto id = UUID::parse(statement->text(1));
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
    if (step == StepResult::error)
        return fail("cannot read the history");
    return rows;
}

StoreResult<std::vector<ClipboardItem>> HistoryStore::fetch(const FetchDescriptor& descriptor)
{
    auto rows = fetchRows(descriptor, m_pending.size());
    if (!rows)
        return rows.error();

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

StoreResult<std::optional<ClipboardItem>> HistoryStore::item(const UUID& id)
{
    if (auto it = m_pending.find(id); it != m_pending.end()) {
        if (it->second.kind == ChangeKind::remove)
            return std::optional<ClipboardItem>();
        return std::optional<ClipboardItem>(it->second.item);
    }
    const std::string idText = id.toString();
    auto rows = readRows(" WHERE id = ?1",
                         [&](Statement& statement) { statement.bind(1, std::string_view(idText)); });
    if (!rows)
        return rows.error();
    if (rows->empty())
        return std::optional<ClipboardItem>();
    return std::optional<ClipboardItem>(std::move(rows->front().item));
}

StoreResult<std::size_t> HistoryStore::count()
{
    if (!m_pending.empty()) {
        auto all = fetch(FetchDescriptor{});
        if (!all)
            return all.error();
        return all->size();
    }
    Statement* statement = m_database->statement("SELECT count(*) FROM items");
    if (!statement || statement->step() != StepResult::row)
        return fail("cannot count the history");
    const auto result = static_cast<std::size_t>(statement->int64(0));
    statement->reset();
    return result;
}

std::optional<std::int64_t> HistoryStore::dataVersion()
{
    Statement* statement = m_database->statement("PRAGMA data_version");
    if (!statement || statement->step() != StepResult::row)
        return std::nullopt;
    const std::int64_t version = statement->int64(0);
    statement->reset();
    return version;
}

StoreResult<bool> HistoryStore::changedElsewhere()
{
    const std::optional<std::int64_t> version = dataVersion();
    if (!version)
        return fail("cannot tell whether the history changed");
    const bool changed = *version != m_seenDataVersion;
    m_seenDataVersion = *version;
    return changed;
}

StoreResult<void> HistoryStore::save()
{
    if (m_pending.empty())
        return StoreResult<void>::success();
    sqlite::Connection& connection = m_database->connection;
    if (!connection.execute("BEGIN IMMEDIATE"))
        return fail("cannot save the history");
    bool removes = false;
    for (const UUID& id : m_pendingOrder) {
        const PendingChange& change = m_pending.at(id);
        removes = removes || change.kind == ChangeKind::remove;
        if (!writeChange(change)) {
            StoreError error = fail("cannot save the history");
            connection.execute("ROLLBACK");
            return error;
        }
    }
    if ((removes && !emptySearchIndexOfEmptyStore()) || !connection.execute("COMMIT")) {
        StoreError error = fail("cannot save the history");
        connection.execute("ROLLBACK");
        return error;
    }
    m_pending.clear();
    m_pendingOrder.clear();
    if (removes)
        forgetRemovedInWriteAheadLog();
    return StoreResult<void>::success();
}

bool HistoryStore::emptySearchIndexOfEmptyStore()
{
    // The index keeps the trigrams of a deleted entry until its segments merge; once the history
    // is empty, nothing of it may stay.
    Statement* anyItem = m_database->statement("SELECT EXISTS (SELECT 1 FROM items)");
    if (!anyItem || anyItem->step() != StepResult::row)
        return false;
    if (anyItem->int64(0) != 0)
        return true;
    return m_database->connection.execute("INSERT INTO item_search (item_search) VALUES ('delete-all')");
}

void HistoryStore::forgetRemovedInWriteAheadLog()
{
    // The log still holds the pages as they were before the deletion. Copying it into the store
    // (where deleted content is overwritten) and cutting it to nothing leaves them nowhere. A
    // reader of another process holding an older snapshot keeps this from finishing; the save
    // is not held up for it, and the log goes at a later deletion or when the store closes.
    sqlite::Connection& connection = m_database->connection;
    m_database->resetStatements(); // a statement left on a row would keep its snapshot of the log
    connection.setBusyTimeout(0);
    Statement checkpoint(connection, "PRAGMA wal_checkpoint(TRUNCATE)");
    // Its first column is 1 when another connection kept it from finishing.
    if (!checkpoint.isValid() || checkpoint.step() != StepResult::row || checkpoint.int64(0) != 0)
        storeLog().info("the write-ahead log could not be emptied now: %s", connection.error().c_str());
    connection.setBusyTimeout(m_database->busyTimeoutMilliseconds);
}

} // namespace brimla
