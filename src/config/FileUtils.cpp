/*
 * Answers whether paths exist, deletes and renames files, where the name part of a path may hold
 * the wildcards * and ?, and offers text helpers for relative paths and delimited fields.
 * fileExists and deleteMatching both go through matchingEntries: a literal name is checked
 * directly, otherwise the folder is listed and each entry whose whole name matches the regex from
 * wildcardRegex is kept. fieldOf hands its work to splitFields.
 */
#include "config/FileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cstdint>

#include "util/TextUtils.h"

namespace vespin {

namespace {

bool hasWildcards(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

// "*" and "?" are the only wildcards; every other character, brackets included,
// matches itself.
QRegularExpression wildcardRegex(const QString& name) {
    QString pattern;
    for (const QChar c : name) {
        if (c == u'*') {
            pattern += u".*";
        } else if (c == u'?') {
            pattern += u'.';
        } else {
            pattern += QRegularExpression::escape(QString(c));
        }
    }
    // The pattern is anchored, so the whole name must match. For example, "*.cfg" takes "a.cfg"
    // but not "a.cfg.bak", and "a?.cfg" needs exactly one character between "a" and ".cfg".
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The entries of the pattern's folder whose names match its name part, as full
// paths.
QStringList matchingEntries(const QString& pattern, QDir::Filters filters) {
    QString folder;
    QString name;
    splitDirAndName(pattern, &folder, &name);
    if (name.isEmpty()) {
        return {};
    }
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!hasWildcards(name)) {
        const QFileInfo info(dir.filePath(name));
        // A folder counts only when the filters ask for folders, so deleteMatching never gets one.
        // isSymLink keeps a link whose target is gone, which exists() alone reports as absent.
        const bool wanted =
            info.isDir() ? filters.testFlag(QDir::Dirs) : (info.exists() || info.isSymLink());
        return wanted ? QStringList{dir.filePath(name)} : QStringList{};
    }
    const QRegularExpression regex = wildcardRegex(name);
    QStringList paths;
    const QStringList names =
        dir.entryList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : names) {
        if (regex.match(entry).hasMatch()) {
            paths.append(dir.filePath(entry));
        }
    }
    return paths;
}

}  // namespace

bool fileExists(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    if (!hasWildcards(path)) {
        return QFileInfo::exists(path);
    }
    return !matchingEntries(path, QDir::AllEntries).isEmpty();
}

void deleteMatching(const QString& pattern) {
    // Files only: folders are never removed here.
    for (const QString& path : matchingEntries(pattern, QDir::Files)) {
        QFile::remove(path);
    }
}

bool renameFile(const QString& oldPath, const QString& newPath) {
    if (oldPath.isEmpty() || newPath.isEmpty()) {
        return false;
    }
    return QFile::rename(oldPath, newPath);
}

QString relativePath(const QString& folder, const QString& filePath) {
    if (!QDir::isAbsolutePath(folder) || !QDir::isAbsolutePath(filePath)) {
        return filePath;
    }
    const QString relative = QDir(folder).relativeFilePath(filePath);
    // A result that is still absolute means no relative path could be formed, so the input comes
    // back unchanged.
    if (QDir::isAbsolutePath(relative)) {
        return filePath;
    }
    // For example, with folder /a/b, the file /a/b/c.cfg gives "./c.cfg", /a/x.cfg gives
    // "../x.cfg", and the folder itself gives ".".
    if (relative == u"." || relative == u".." || relative.startsWith(u"../")) {
        return relative;
    }
    return u"./"_qs + relative;
}

namespace detail {

QStringView trimmedSpaces(QStringView text) {
    // Only plain spaces are trimmed; tabs and other whitespace stay.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') {
        ++first;
    }
    while (last > first && text[last - 1] == u' ') {
        --last;
    }
    return text.mid(first, last - first);
}

}  // namespace detail

QString fieldOf(const QString& text, int n, const QString& separator) {
    if (n < 1) {
        return {};
    }
    const QChar sep = separator.isEmpty() ? QChar(u'\t') : separator[0];
    QString field;
    // The fields before n are walked only to find where field n starts, and splitting stops after
    // field n.
    splitFields(text, sep, n, [&](int index, QStringView value) {
        if (index == n) {
            field = value.toString();
        }
    });
    return field;
}

}  // namespace vespin
