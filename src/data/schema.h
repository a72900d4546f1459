// The three tables of the library and the upgrades between schema versions.
#pragma once

namespace data {

class Connection;

// The version this build writes. PRAGMA user_version holds a file's version.
inline constexpr int kSchemaVersion = 5;

// Refuses a file that the program must not take for its library, before
// anything is written to it: a file without a single table (an empty file is
// not a new library: its library was lost), a version that no build writes
// (below zero) or that a newer build wrote, a table of its version missing,
// or an upgrade that cannot run (two readers share a card, which the unique
// card index of version 2 refuses). Only reads; meant for a read-only
// connection. Throws DbError with a message that names the file.
void checkFile(Connection& db);

// Brings a file to kSchemaVersion: creates the tables in a new file,
// upgrades an older one, all in one transaction. Throws DbError when the
// file's version is not one this build can bring up to date or an upgrade
// step fails; a failed upgrade leaves the file as it was.
void ensureSchema(Connection& db);

}  // namespace data
