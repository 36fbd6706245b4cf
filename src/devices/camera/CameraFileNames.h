#pragma once

// Names of the files written into the recording folder: videos, snapshots and the
// housekeeper's deletion log, all named after a local time. Any thread.

#include <QDateTime>
#include <QString>

namespace vespin {

// The label with every character that Linux or Windows refuse in a file name
// (/ \ : * ? " < > | and control characters) replaced by "_".
QString fileNameLabel(const QString& label);

// "YYYYMMDD_hhmmss_<label>.Avi"
QString videoFileName(const QDateTime& localTime, const QString& label);
// "YYYYMMDD_hhmmss_<label>.Jpg"
QString snapshotFileName(const QDateTime& localTime, const QString& label);
// "Supprime_YYYYMMDD_hhmmss.Txt"
QString housekeepingLogName(const QDateTime& localTime);

// The recording folder as recording, snapshots and the housekeeper use it: a
// relative folder ("enregistrements/") lies in the configuration folder (itself
// taken from the current directory when relative); an empty or absolute folder
// stays as it is.
QString recordingFolderIn(const QString& configFolder, const QString& recordingFolder);

// The folder text followed by the name, with a separator put between them when the
// folder does not end with one.
QString pathInFolder(const QString& folder, const QString& name);

}  // namespace vespin
