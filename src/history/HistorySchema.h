#pragma once

#include <span>
#include <string_view>

namespace brimla {

// A version of the store's layout: the SQL that creates it, and a query that reads every column,
// so that a file whose tables do not match is refused rather than misread.
struct VersionedSchema {
    std::string_view versionIdentifier;                 // "major.minor.patch"
    int storeVersion;                                   // kept in the file's user_version
    std::span<const std::string_view> createStatements; // run in order
    std::string_view verifyStatements;                  // statements that compile only against this layout
};

// Turns a file of one schema version into the next.
struct MigrationStage {
    int fromStoreVersion;
    int toStoreVersion;
    std::span<const std::string_view> statements; // run in order
};

// The items and their byte fields, as schema version 1 made them; later versions keep them.
inline constexpr std::string_view itemTables = R"sql(
CREATE TABLE items (
    pk INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    content_type TEXT NOT NULL CHECK (content_type IN ('text', 'image')),
    text_content TEXT,
    text_hash INTEGER,
    source_app_name TEXT,
    created_at REAL NOT NULL,
    image_size INTEGER,
    rtf_size INTEGER,
    html_size INTEGER
);
CREATE INDEX items_by_created_at ON items (created_at, pk);
CREATE INDEX items_by_text_hash ON items (text_hash);
CREATE TABLE item_data (
    item_pk INTEGER NOT NULL REFERENCES items (pk) ON DELETE CASCADE,
    field INTEGER NOT NULL,
    bytes BLOB NOT NULL,
    PRIMARY KEY (item_pk, field)
);
)sql";

struct ClipboardSchemaV1 {
    static constexpr std::string_view createParts[] = {itemTables};
    static constexpr VersionedSchema schema{
        "1.0.0", 1, createParts,
        "SELECT pk, id, content_type, text_content, text_hash, source_app_name, created_at, image_size, "
        "rtf_size, html_size FROM items LIMIT 0;"
        "SELECT item_pk, field, bytes FROM item_data LIMIT 0;"};
};

// Version 2 adds the search index: the case-folded text and source application of every item,
// under the item's pk, in an FTS5 table whose trigram tokenizer finds any substring of three or
// more characters. brimla_fold() is the store's own folding, so the index answers exactly what
// the scan would.
struct ClipboardSchemaV2 {
    static constexpr std::string_view searchIndex =
        "CREATE VIRTUAL TABLE item_search USING fts5 (text, app, tokenize = 'trigram case_sensitive 1');";
    static constexpr std::string_view createParts[] = {itemTables, searchIndex};
    static constexpr VersionedSchema schema{
        "2.0.0", 2, createParts,
        "SELECT pk, id, content_type, text_content, text_hash, source_app_name, created_at, image_size, "
        "rtf_size, html_size FROM items LIMIT 0;"
        "SELECT item_pk, field, bytes FROM item_data LIMIT 0;"
        "SELECT rowid, text, app FROM item_search LIMIT 0;"};

    static constexpr std::string_view fillSearchIndex =
        "INSERT INTO item_search (rowid, text, app) "
        "SELECT pk, brimla_fold(text_content), brimla_fold(source_app_name) FROM items;";
    static constexpr std::string_view migrationParts[] = {searchIndex, fillSearchIndex};
    static constexpr MigrationStage fromV1{1, 2, migrationParts};
};

// Version 3 keeps the same index in a third of the space: no copy of the folded texts (content '')
// and no positions (detail 'none'), so it answers which items hold every trigram of the needle, and
// the search itself then decides, as it always did. An entry of a contentless table is taken out
// by handing it the very values it was given, which the store folds again from the item's row.
struct ClipboardSchemaV3 {
    static constexpr std::string_view searchIndex =
        "CREATE VIRTUAL TABLE item_search USING fts5 (text, app, tokenize = 'trigram case_sensitive 1', "
        "content = '', detail = 'none');";
    static constexpr std::string_view createParts[] = {itemTables, searchIndex};
    static constexpr VersionedSchema schema{
        "3.0.0", 3, createParts,
        "SELECT pk, id, content_type, text_content, text_hash, source_app_name, created_at, image_size, "
        "rtf_size, html_size FROM items LIMIT 0;"
        "SELECT item_pk, field, bytes FROM item_data LIMIT 0;"
        "SELECT rowid FROM item_search WHERE item_search MATCH 'abc' LIMIT 0;"};

    static constexpr std::string_view dropSearchIndex = "DROP TABLE item_search;";
    static constexpr std::string_view migrationParts[] = {dropSearchIndex, searchIndex,
                                                          ClipboardSchemaV2::fillSearchIndex};
    static constexpr MigrationStage fromV2{2, 3, migrationParts};
};

// Every schema the store has had, oldest first, and the stages between them. The last schema is
// the one this program writes.
struct ClipboardMigrationPlan {
    static constexpr VersionedSchema schemas[] = {ClipboardSchemaV1::schema, ClipboardSchemaV2::schema,
                                                  ClipboardSchemaV3::schema};
    static constexpr MigrationStage stageList[] = {ClipboardSchemaV2::fromV1, ClipboardSchemaV3::fromV2};
    static constexpr std::span<const MigrationStage> stages{stageList};

    static constexpr const VersionedSchema& current() { return schemas[std::size(schemas) - 1]; }
};

// Marks a SQLite file as a history store of this program ("Brml").
inline constexpr int historyStoreApplicationID = 0x42726D6C;

} // namespace brimla
