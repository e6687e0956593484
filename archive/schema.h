// The archive's tables and the steps that bring an older archive up to the current version.
#pragma once

#include "archive/database.h"

namespace vq {

// The version this program writes; an archive with a higher one is left untouched (TooNew).
inline constexpr int kArchiveSchemaVersion = 1;

// The version the archive holds: 0 for a new, empty file.
int ArchiveSchemaVersionOf(Database& db, ArchiveStatus& status);

// Runs every migration from the archive's version up to kArchiveSchemaVersion, each in one
// transaction with its new version number.
ArchiveStatus MigrateArchive(Database& db);

}  // namespace vq
