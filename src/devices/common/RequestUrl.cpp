#include "devices/common/RequestUrl.h"

#include <QtGlobal>
#include <deque>
#include <mutex>
#include <set>

namespace vespin {

namespace {

constexpr std::size_t kRememberedRefusals = 64;

// What reportUnsentUrl has logged: a key is forgotten when it is the oldest of more
// than kRememberedRefusals.
struct LoggedRefusals {
    std::mutex mutex;
    std::set<QString> keys;       // guarded by mutex
    std::deque<QString> inOrder;  // guarded by mutex, oldest first

    // True the first time the key comes (while it is remembered).
    bool firstTime(const QString& key) {
        std::lock_guard lock(mutex);
        if (!keys.insert(key).second) {
            return false;
        }
        inOrder.push_back(key);
        if (inOrder.size() > kRememberedRefusals) {
            keys.erase(inOrder.front());
            inOrder.pop_front();
        }
        return true;
    }
};

}  // namespace

QByteArray requestUrlBytes(const QString& url, QString* reason) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray bytes;
    bytes.reserve(url.size());
    for (qsizetype i = 0; i < url.size(); ++i) {
        const char16_t code = url[i].unicode();
        if (code > 0xff) {
            if (reason != nullptr) {
                const char32_t character =
                    url[i].isHighSurrogate() && i + 1 < url.size() && url[i + 1].isLowSurrogate()
                        ? QChar::surrogateToUcs4(url[i], url[i + 1])
                        : char32_t(code);
                *reason =
                    QStringLiteral("the character U+%1 has no ISO-8859-1 byte")
                        .arg(
                            QString::number(uint(character), 16).toUpper().rightJustified(4, u'0'));
            }
            return {};
        }
        // Space and the control characters (C0, DEL, C1), and the bytes of the
        // accented letters. (QByteArray::toPercentEncoding always encodes '%', which
        // must stay as written here.)
        if (code <= 0x20 || code >= 0x7f) {
            bytes += '%';
            bytes += kHex[code >> 4];
            bytes += kHex[code & 0xf];
        } else {
            bytes += char(code);
        }
    }
    return bytes;
}

QString loggableUrl(const QString& url) {
    qsizetype end = 0;
    while (end < url.size() && url[end] != u'?' && url[end] != u'#') {
        ++end;
    }
    QString shown = url.left(end);
    const qsizetype scheme = shown.indexOf(QLatin1String("://"));
    const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
    qsizetype hostEnd = shown.indexOf(u'/', hostStart);
    if (hostEnd < 0) {
        hostEnd = shown.size();
    }
    if (hostEnd > hostStart) {
        const qsizetype at = shown.lastIndexOf(u'@', hostEnd - 1);
        if (at >= hostStart) {
            shown.replace(hostStart, at - hostStart, QStringLiteral("***"));
        }
    }
    // One line in the log: control characters as they would go on the wire.
    QString logged;
    for (const QChar c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            logged +=
                QStringLiteral("%%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        } else {
            logged += c;
        }
    }
    return logged;
}

void reportUnsentUrl(const QString& url, const QString& reason) {
    static LoggedRefusals logged;
    const QString shown = loggableUrl(url);
    if (logged.firstTime(reason + u'\n' + shown)) {
        qWarning("vespin: request not sent (%s): %s", qUtf8Printable(reason),
                 qUtf8Printable(shown));
    }
}

}  // namespace vespin
