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
// means retry; No (or no ask) stops the rotation where it is and gives false: the
// file itself has then not moved, and the caller must not write over it. A place
// that holds something else than a regular file (a folder, a socket) is never
// moved: it is asked about before anything moves, so that on No every file is
// where it was. Nothing happens to a file whose name holds no dot (true).
// With keepFile the file itself does not move: backup 1 becomes a second name of
// it (a hard link), so that the file is there at every moment until the caller
// replaces it in a single rename. Where the filesystem refuses links, it moves.
// User-interface thread.
bool rotateBackups(const QString& path, const QuestionFn& ask, bool keepFile = false);

// The first step of rotateBackups on its own: asks about each place of the rotation
// that holds something else than a regular file until it is gone (Yes) or the user
// gives up (No, or no ask: false). Nothing moves. A save asks this for both files
// before it installs either.
bool checkRotation(const QString& path, const QuestionFn& ask);

}  // namespace vespin
