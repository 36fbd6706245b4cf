#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "config/AppSettings.h"
#include "model/Plan.h"
#include "model/Rect.h"

namespace vespin {

// Tells the user something (a message box in the panel, stderr in the tools).
using NotifyFn = std::function<void(const QString& text)>;
// Asks a Yes/No question; true is Yes.
using QuestionFn = std::function<bool(const QString& text)>;
// True once a save is to end where it is (the program is stopping).
using CancelFn = std::function<bool()>;

enum class LoadResult {
    Loaded,     // every file there was read (a missing file counts as read)
    Unreadable  // some file is there but could not be read; notify was told which, why
};

// Reads Run.Cfg and Trans.Cfg from folder (ending with a separator) into settings,
// designRect and the tree under root. Missing files or keys leave the current
// values. A file that exists but cannot be read (not a regular file, too large,
// no permission) leaves them too, and notify is told which file and why. A
// protected secret that cannot be opened loads as empty and notify is told once.
// A save into folder that was cut short is first finished when it had been decided,
// its leftovers dropped when not; a new version it cannot install is set aside as
// ".new" and notify is told.
LoadResult loadConfiguration(const QString& folder, AppSettings& settings, Rect& designRect,
                             Plan& root, const NotifyFn& notify = {});

// The same from bytes already in memory; a null pointer stands for a missing file.
void loadConfigurationFromBytes(const QByteArray* runBytes, const QByteArray* transBytes,
                                AppSettings& settings, Rect& designRect, Plan& root,
                                const NotifyFn& notify = {});

// A file as a read found it: absent, or the file (device, inode) with its size and
// last modification. A file replaced or written since has another state.
struct FileState {
    bool exists = false;
    bool regular = false;
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;

    bool operator==(const FileState&) const = default;
};
FileState fileState(const QString& path);

// A configuration read ahead of its load (by a worker, while the panel waits), from
// its files alone: nothing is locked, finished or written, and nobody is told
// anything yet. Read into default settings and a new root labelled rootLabel.
struct ConfigurationReadAhead {
    QString folder;  // ending with a separator
    Rect startRect;  // the design rectangle the reading started from
    QString rootLabel;
    // Run.Cfg, Trans.Cfg and the key of the secrets, as found before they were read.
    FileState run;
    FileState trans;
    FileState key;
    // Both files were read (or are absent): without it the load reads them itself.
    bool complete = false;
    AppSettings settings;
    Rect designRect;
    std::unique_ptr<Plan> root;
    QStringList told;  // what the load tells the user, in order
};
ConfigurationReadAhead readConfigurationAhead(const QString& folder, const Rect& designRect,
                                              const QString& rootLabel);

// loadConfiguration into default settings and root, a new plan with only its label
// set, that takes ahead's result instead of reading the files again when ahead was
// read in folder from the same start (designRect, root's label) and, once a save cut
// short is dealt with, both files and the key are still as ahead found them; then
// root becomes ahead's root and ahead's messages are told. A null ahead reads.
LoadResult loadConfiguration(const QString& folder, AppSettings& settings, Rect& designRect,
                             std::unique_ptr<Plan>& root, ConfigurationReadAhead* ahead,
                             const NotifyFn& notify = {});

enum class SaveResult { Saved, Failed };

// Writes both files into folder, rotating the previous ones into nine numbered
// backups. A failed write leaves the current files and backups as they were and
// tells the user through notify. A save cut short at any point leaves the folder
// loading as the previous configuration or the new one, never a mix. The questions
// of both rotations are asked before either file is installed. A save cancelled
// (cancelled() true as it starts or when a question has been answered No) installs
// nothing more: the files and backups not yet replaced stay as they are, the new
// versions not yet installed are set aside as ".new", nothing is left pending, and
// notify is told.
SaveResult saveConfiguration(const QString& folder, const AppSettings& settings,
                             const Rect& clientRect, const Plan& root, const QuestionFn& ask,
                             const NotifyFn& notify, const CancelFn& cancelled = {});

}  // namespace vespin
