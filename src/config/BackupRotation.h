#pragma once

// The rotation of numbered backups kept beside each configuration file: backup 1
// is the newest, backup 9 the oldest; Run.Cfg rotates into Run.ba1 ... Run.ba9.

#include <QString>
#include <array>

#include "config/Configuration.h"

namespace vespin {

inline constexpr int kBackupCount = 9;

// What a place in the rotation holds. A link counts as what it leads to; a link
// that leads nowhere counts as empty.
enum class RotationSlot { Empty, File, Other };
// The places of one file's rotation as last looked at: 0 the file itself, k
// backup k.
using RotationSlots = std::array<RotationSlot, kBackupCount + 1>;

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
// seen, when given, is what checkRotation saw of the places, nothing having changed
// since: the places are then not looked at again before they move; any step that
// does not go as seen falls back to looking and asking.
// User-interface thread.
bool rotateBackups(const QString& path, const QuestionFn& ask, bool keepFile = false,
                   const RotationSlots* seen = nullptr);

// The first step of rotateBackups on its own: asks about each place of the rotation
// that holds something else than a regular file until it is gone (Yes) or the user
// gives up (No, or no ask: false). Nothing moves. A save asks this for both files
// before it installs either. seen, when given, receives what each place holds
// once every question is answered (for rotateBackups).
bool checkRotation(const QString& path, const QuestionFn& ask, RotationSlots* seen = nullptr);

}  // namespace vespin
