#include "devices/camera/CameraAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace vespin {

namespace {

// QUrl::toPercentEncoding leaves only unreserved ASCII characters unencoded, so a '&', '@' or ':'
// in a user or password cannot split the query or the authority; the ASCII result makes fromLatin1
// lossless.
QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString cgiBase(const CameraAddress& address) {
    return QStringLiteral("http://") + address.host.trimmed() + QLatin1Char(':') +
           QString::number(address.port);
}

QString credentialsQuery(const CameraAddress& address) {
    return QStringLiteral("user=") + encoded(address.user) + QStringLiteral("&pwd=") +
           encoded(address.password);
}

}  // namespace

QString streamUrl(const CameraAddress& address) {
    const QString host = address.host.trimmed();
    if (!address.isFullUrl()) {
        return cgiBase(address) + QStringLiteral("/videostream.cgi?") + credentialsQuery(address);
    }
    const qsizetype schemeEnd = host.indexOf(QStringLiteral("://")) + 3;
    const qsizetype authorityEnd = [&] {
        const qsizetype slash = host.indexOf(QLatin1Char('/'), schemeEnd);
        return slash < 0 ? host.size() : slash;
    }();
    // Only an '@' inside the authority counts, so an '@' in the path does not stop the credentials
    // being added.
    const bool hasCredentials = host.mid(schemeEnd, authorityEnd - schemeEnd).contains('@');
    // With an empty user the URL is returned unchanged, even when a password is set.
    if (address.user.isEmpty() || hasCredentials) {
        return host;
    }
    QString credentials = encoded(address.user);
    if (!address.password.isEmpty()) {
        credentials += QLatin1Char(':') + encoded(address.password);
    }
    return host.left(schemeEnd) + credentials + QLatin1Char('@') + host.mid(schemeEnd);
}

bool isCgiCamera(const CameraAddress& address) {
    return !address.isFullUrl();
}

QString panTiltUrl(const CameraAddress& address, int code) {
    QString base;
    if (!address.isFullUrl()) {
        base = cgiBase(address);
    } else {
        const QUrl url(address.host.trimmed());
        const QString scheme = url.scheme().toLower();
        // An invalid URL or any scheme other than http(s), such as rtsp, yields an empty string.
        if (!url.isValid() || (scheme != u"http" && scheme != u"https")) {
            return {};
        }
        // Only scheme, host and port are kept, so any path, query or user info of the URL is
        // dropped and the credentials always travel in the query.
        base = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
        // QUrl::port() returns -1 when no port is written, so the scheme's default port is left
        // implicit.
        if (url.port() > 0) {
            base += QLatin1Char(':') + QString::number(url.port());
        }
    }
    return base + QStringLiteral("/decoder_control.cgi?command=") + QString::number(code) +
           QLatin1Char('&') + credentialsQuery(address);
}

QString displayAddress(const CameraAddress& address) {
    if (!address.isFullUrl()) {
        return cgiBase(address);
    }
    const QUrl url(address.host.trimmed());
    if (!url.isValid()) {
        return QStringLiteral("(adresse invalide)");
    }
    // User, password, path and query are never copied into the shown text.
    QString text = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() > 0) {
        text += QLatin1Char(':') + QString::number(url.port());
    }
    return text;
}

QString scrubLogText(const QString& text) {
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://\S*)"));
    static const QRegularExpression field(QStringLiteral(R"((user|pwd|password|passwd)=[^&\s]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString scrubbed = text;
    scrubbed.replace(url, QStringLiteral("<url>"));
    // URLs are replaced first, so only credential fields outside a URL remain; "\1" keeps the
    // field name, turning "PWD=abc" into "PWD=<hidden>", since the match ignores case.
    scrubbed.replace(field, QStringLiteral("\\1=<hidden>"));
    return scrubbed;
}

}  // namespace vespin
