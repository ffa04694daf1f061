#pragma once

#include <span>
#include <string_view>

namespace brimla {

// A version of the store's layout: the SQL that creates it, and a query that reads every column,
// so that a file whose tables do not match is refused rather than misread.
struct VersionedSchema {
    std::string_view versionIdentifier; // "major.minor.patch"
    int storeVersion;                   // kept in the file's user_version
    std::string_view createStatements;
    std::string_view verifyStatements; // statements that compile only against this layout
};

// Turns a file of one schema version into the next.
struct MigrationStage {
    int fromStoreVersion;
    int toStoreVersion;
    std::string_view statements;
};

struct ClipboardSchemaV1 {
    static constexpr VersionedSchema schema{
        "1.0.0", 1,
        R"sql(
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
)sql",
        "SELECT pk, id, content_type, text_content, text_hash, source_app_name, created_at, image_size, "
        "rtf_size, html_size FROM items LIMIT 0;"
        "SELECT item_pk, field, bytes FROM item_data LIMIT 0;"};
};

// Every schema the store has had, oldest first, and the stages between them. The last schema is
// the one this program writes.
struct ClipboardMigrationPlan {
    static constexpr VersionedSchema schemas[] = {ClipboardSchemaV1::schema};
    static constexpr std::span<const MigrationStage> stages{};

    static constexpr const VersionedSchema& current() { return schemas[std::size(schemas) - 1]; }
};

// Marks a SQLite file as a history store of this program ("Brml").
inline constexpr int historyStoreApplicationID = 0x42726D6C;

} // namespace brimla
