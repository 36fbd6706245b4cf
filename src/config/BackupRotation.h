#pragma once

// The rotation of numbered backups kept beside each configuration file: backup 1
// is the newest, backup 9 the oldest; Run.Cfg rotates into Run.ba1 ... Run.ba9.

#include <QString>

#include "config/Configuration.h"

namespace vespin {

inline constexpr int kBackupCount = 9;

// Backup k of the file: the path up to and including the last dot of the file's
// name, then "ba" and k. Empty when the file's name holds no dot.
QString backupPath(const QString& path, int k);

// Drops backup 9, moves backups 1 to 8 up by one and the file itself to backup 1.
// A backup that cannot be deleted or moved is reported through ask, whose Yes
// means retry; No (or no ask) stops the rotation where it is. Nothing happens to a
// file whose name holds no dot. User-interface thread.
// With keepFile the file stays where it is and backup 1 becomes a second name of
// it (a hard link, a copy where links are refused): the file never goes missing,
// and a later rename onto it replaces it in one step.
void rotateBackups(const QString& path, const QuestionFn& ask, bool keepFile = false);

}  // namespace vespin
