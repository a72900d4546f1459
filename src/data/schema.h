// The three tables of the library and the upgrades between schema versions.
#pragma once

namespace data {

class Connection;

// The version this build writes. PRAGMA user_version holds a file's version.
inline constexpr int kSchemaVersion = 4;

// Brings a freshly opened file to kSchemaVersion: creates the tables in an
// empty file, upgrades an older one, all in one transaction. Throws DbError
// when the file is from a newer build or an upgrade step fails; a failed
// upgrade leaves the file as it was.
void ensureSchema(Connection& db);

}  // namespace data
