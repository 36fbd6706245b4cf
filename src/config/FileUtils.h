#pragma once

// Small file and text services shared by the configuration code and the rest of the
// program. They keep no state and may be called from any thread.

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <algorithm>

namespace vespin {

// True when at least one file or folder matches the path; the name part may hold
// the wildcards "*" and "?".
bool fileExists(const QString& path);

// Deletes every file matching the pattern (a folder and a name that may hold
// wildcards). An entry that cannot be deleted is skipped silently.
void deleteMatching(const QString& pattern);

// Renames (moves) a file; false on any failure, including an existing target.
bool renameFile(const QString& oldPath, const QString& newPath);

// The path of the file relative to the folder, beginning with "./" or "../"; the
// file path unchanged when no relative path exists (either path not absolute).
QString relativePath(const QString& folder, const QString& filePath);

// The n-th field (from 1) of a delimited text, without its surrounding spaces. The
// separator is the first character of separator, a tab when that is empty. Except
// with tabs, double quotes group text holding separators and are dropped. A missing
// field, or n below 1, gives an empty text.
QString fieldOf(const QString& text, int n, const QString& separator);

// Fields 1 to count of text as fieldOf gives them, in one pass: take(n, field) is
// called for each in turn, a missing field handed as empty. A field is a view into
// text, or into a scratch text when double quotes had to be dropped from it; it is
// valid during the call only.
template <typename Take>
void splitFields(QStringView text, QChar separator, int count, Take take);

// The same on ISO-8859-1 bytes (the JSON reader's texts), separator not a tab: each
// field is a view into text, or into a scratch copy when double quotes had to be
// dropped from it; it is valid during the call only.
template <typename Take>
void splitLatin1Fields(QLatin1String text, char separator, int count, Take take);

namespace detail {
QStringView trimmedSpaces(QStringView text);
}  // namespace detail

template <typename Take>
void splitFields(QStringView text, QChar separator, int count, Take take) {
    const bool quotesGroup = separator != u'\t';
    QString scratch;  // a field that held double quotes, without them
    qsizetype pos = 0;
    for (int n = 1; n <= count; ++n) {
        const qsizetype start = pos;
        bool quoted = false;
        bool insideQuotes = false;
        qsizetype end = text.size();
        while (pos < text.size()) {
            const QChar c = text[pos];
            if (c == u'"' && quotesGroup) {
                if (!quoted) {
                    quoted = true;
                    scratch = text.mid(start, pos - start).toString();
                }
                insideQuotes = !insideQuotes;
            } else if (c == separator && !insideQuotes) {
                end = pos++;
                break;
            } else if (quoted) {
                scratch.append(c);
            }
            ++pos;
        }
        take(n,
             detail::trimmedSpaces(quoted ? QStringView(scratch) : text.mid(start, end - start)));
    }
}

template <typename Take>
void splitLatin1Fields(QLatin1String text, char separator, int count, Take take) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    if (std::find(begin, end, '"') != end) {
        // Double quotes group fields: the general splitter, each field back in bytes.
        QByteArray scratch;
        splitFields(QString(text), QLatin1Char(separator), count, [&](int n, QStringView field) {
            scratch = field.toLatin1();
            take(n, QLatin1String(scratch));
        });
        return;
    }
    const char* start = begin;
    bool more = true;
    for (int n = 1; n <= count; ++n) {
        const char* stop = more ? std::find(start, end, separator) : end;
        const char* first = start;
        const char* last = stop;
        while (first < last && *first == ' ') {
            ++first;
        }
        while (last > first && last[-1] == ' ') {
            --last;
        }
        take(n, QLatin1String(first, qsizetype(last - first)));
        more = more && stop != end;
        start = more ? stop + 1 : end;
    }
}

}  // namespace vespin
