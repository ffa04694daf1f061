// Writing one pending change inside the save's transaction: the record's row in `items`, its entry
// in the search index, then its byte fields in `item_data`.

#include "base/Text.h"
#include "history/HistoryStoreDatabase.h"

#include <optional>

namespace brimla {
namespace {

using sqlite::Statement;
using StepResult = sqlite::Statement::StepResult;

// A record's byte fields, in the order of DataField, with the SQL parameters that carry them.
struct ByteField {
    ExternalBytes ClipboardItem::*member;
    DataField field;
    const char* sizeParameter;
    const char* keepParameter; // true: the row keeps its stored size (updates only)
};
constexpr ByteField byteFields[] = {
    {&ClipboardItem::imageData, DataField::image, ":image_size", ":keep_image"},
    {&ClipboardItem::rtfData, DataField::rtf, ":rtf_size", ":keep_rtf"},
    {&ClipboardItem::htmlData, DataField::html, ":html_size", ":keep_html"},
};
constexpr std::size_t byteFieldCount = std::size(byteFields);

constexpr const char* insertItemSql =
    "INSERT INTO items (id, content_type, text_content, text_hash, source_app_name, created_at, "
    "image_size, rtf_size, html_size) "
    "VALUES (:id, :type, :text, :hash, :app, :created, :image_size, :rtf_size, :html_size) "
    "ON CONFLICT (id) DO UPDATE SET content_type = :type, text_content = :text, text_hash = :hash, "
    "source_app_name = :app, created_at = :created, image_size = :image_size, rtf_size = :rtf_size, "
    "html_size = :html_size RETURNING pk";
constexpr const char* updateItemSql =
    "UPDATE items SET content_type = :type, text_content = :text, text_hash = :hash, source_app_name = :app, "
    "created_at = :created, image_size = CASE WHEN :keep_image THEN image_size ELSE :image_size END, "
    "rtf_size = CASE WHEN :keep_rtf THEN rtf_size ELSE :rtf_size END, "
    "html_size = CASE WHEN :keep_html THEN html_size ELSE :html_size END WHERE id = :id RETURNING pk";

// What one change writes of a record's byte fields.
struct ByteFieldWrite {
    bool keeps = false;           // read from the store and never reassigned: the stored bytes stay
    const Bytes* value = nullptr; // the bytes to store; none when absent or unreadable
};

bool stepOnce(Statement* statement)
{
    return statement && statement->step() == StepResult::done;
}

std::optional<std::string> folded(const std::optional<std::string>& text)
{
    return text ? std::optional<std::string>(text::caseFolded(*text)) : std::nullopt;
}

} // namespace

bool HistoryStore::writeChange(const PendingChange& change)
{
    const ClipboardItem& item = change.item;
    const std::string idText = item.id.toString();
    // Out of the index first, while the row still holds the values its entry was made from (an
    // insert of a record the store holds already replaces it too).
    if (!removeFromSearchIndex(idText))
        return false;
    if (change.kind == ChangeKind::remove) {
        Statement* remove = m_database->statement("DELETE FROM items WHERE id = :id RETURNING pk");
        if (!remove)
            return false;
        remove->bind(":id", std::string_view(idText));
        const StepResult step = remove->step();
        if (step == StepResult::done)
            return true; // another process deleted it first
        if (step != StepResult::row)
            return false;
        return remove->step() == StepResult::done;
    }

    const bool isInsert = change.kind == ChangeKind::insert;
    // Bytes read from the store and not loaded yet come from the very rows this change replaces
    // (an insert of a record the store already holds): load them before anything is written.
    ByteFieldWrite writes[byteFieldCount];
    for (std::size_t i = 0; i < byteFieldCount; ++i) {
        const ExternalBytes& bytes = item.*byteFields[i].member;
        writes[i].keeps = !isInsert && bytes.hasValue() && !bytes.isAssigned();
        if (!writes[i].keeps)
            writes[i].value = bytes.get();
    }

    Statement* write = m_database->statement(isInsert ? insertItemSql : updateItemSql);
    if (!write)
        return false;
    write->bind(":id", std::string_view(idText));
    write->bind(":type", rawValue(item.contentType));
    write->bind(":text", item.textContent);
    if (item.textContent)
        write->bind(":hash", textHash(*item.textContent));
    write->bind(":app", item.sourceAppName);
    write->bind(":created", secondsSince1970(item.createdAt));
    for (std::size_t i = 0; i < byteFieldCount; ++i) {
        // A size is recorded only with bytes to go with it: bytes that could not be read are absent.
        const ExternalBytes& bytes = item.*byteFields[i].member;
        if (writes[i].keeps)
            write->bind(byteFields[i].sizeParameter, static_cast<std::int64_t>(bytes.size()));
        else if (writes[i].value)
            write->bind(byteFields[i].sizeParameter, static_cast<std::int64_t>(writes[i].value->size()));
        write->bind(byteFields[i].keepParameter, static_cast<std::int64_t>(writes[i].keeps));
    }
    const StepResult step = write->step();
    if (step == StepResult::done)
        return true; // updated a record another process deleted meanwhile: nothing left to change
    if (step != StepResult::row)
        return false;
    const std::int64_t pk = write->int64(0);
    if (write->step() != StepResult::done)
        return false;
    Statement* index =
        m_database->statement("INSERT INTO item_search (rowid, text, app) VALUES (:pk, :text, :app)");
    if (index) {
        index->bind(":pk", pk);
        index->bind(":text", folded(item.textContent));
        index->bind(":app", folded(item.sourceAppName));
    }
    if (!stepOnce(index))
        return false;

    for (std::size_t i = 0; i < byteFieldCount; ++i) {
        if (writes[i].keeps)
            continue;
        const auto field = static_cast<std::int64_t>(byteFields[i].field);
        Statement* clear =
            m_database->statement("DELETE FROM item_data WHERE item_pk = :pk AND field = :field");
        if (clear) {
            clear->bind(":pk", pk);
            clear->bind(":field", field);
        }
        if (!stepOnce(clear))
            return false;
        if (!writes[i].value)
            continue;
        Statement* store = m_database->statement(
            "INSERT INTO item_data (item_pk, field, bytes) VALUES (:pk, :field, :bytes)");
        if (store) {
            store->bind(":pk", pk);
            store->bind(":field", field);
            store->bind(":bytes", *writes[i].value);
        }
        if (!stepOnce(store))
            return false;
    }
    return true;
}

bool HistoryStore::removeFromSearchIndex(const std::string& idText)
{
    Statement* remove = m_database->statement("INSERT INTO item_search (item_search, rowid, text, app) "
                                              "SELECT 'delete', pk, brimla_fold(text_content), "
                                              "brimla_fold(source_app_name) FROM items WHERE id = :id");
    if (remove)
        remove->bind(":id", std::string_view(idText));
    return stepOnce(remove);
}

} // namespace brimla
