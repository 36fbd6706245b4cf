#include "config/SecretBox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QVarLengthArray>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vespin {

namespace {

static_assert(crypto_secretbox_KEYBYTES == 32);
static_assert(crypto_secretbox_NONCEBYTES == SecretBox::kNonceBytes);

constexpr auto kBase64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// what is French text: callers pass it as a QStringLiteral, never as bytes.
QString systemError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2 : %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Creates the folder and its missing parents, each readable by its owner only.
bool makePrivateFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash < 0) {
            break;
        }
    }
    struct stat info {};
    return ::stat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

SecretBox::SecretBox(const QString& keyFolder)
    : folder_(keyFolder.isEmpty() ? defaultKeyFolder() : keyFolder) {}

SecretBox::~SecretBox() {
    sodium_memzero(key_.data(), key_.size());
}

QString SecretBox::defaultKeyFolder() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return xdg + QStringLiteral("/vespin");
    }
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        home = QDir::homePath();
    }
    return home + QStringLiteral("/.config/vespin");
}

bool SecretBox::isProtected(const QString& stored) {
    return stored.startsWith(QLatin1String(kProtectedPrefix));
}

std::optional<QString> SecretBox::protect(const QString& secret) {
    if (secret.isEmpty()) {
        return QString();
    }
    if (!ensureKey(KeyUse::CreateIfMissing)) {
        return std::nullopt;
    }
    QByteArray plain = secret.toUtf8();
    // A save protects every camera password: the sealed bytes and their base64url
    // text (no padding) stay on the stack when they fit, and the protected text is
    // made in one string.
    const size_t sealedSize =
        crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + static_cast<size_t>(plain.size());
    QVarLengthArray<unsigned char, 256> sealed(static_cast<qsizetype>(sealedSize));
    unsigned char* nonce = sealed.data();
    takeNonce(nonce);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce, key_.data());
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    QVarLengthArray<char, 384> encoded(
        static_cast<qsizetype>(sodium_base64_ENCODED_LEN(sealedSize, kVariant)));
    sodium_bin2base64(encoded.data(), static_cast<size_t>(encoded.size()), sealed.data(),
                      sealedSize, kVariant);
    const QLatin1String prefix(kProtectedPrefix);
    const QLatin1String body(encoded.data());  // ends at its terminating zero
    QString text;
    text.reserve(prefix.size() + body.size());
    text.append(prefix).append(body);
    return text;
}

// The random source costs a system call per request, and a save protects every camera
// password: nonces are drawn a pool at a time, the whole pool in one request
// (libsodium asks for 256 bytes a call). A nonce is public (it leads the protected
// text), so keeping the unused ones in memory gives nothing away.
void SecretBox::takeNonce(unsigned char* nonce) {
    if (noncesUsed_ == noncePool_.size()) {
        size_t drawn = 0;
        while (drawn < noncePool_.size()) {
            const ssize_t n = ::getrandom(noncePool_.data() + drawn, noncePool_.size() - drawn, 0);
            if (n > 0) {
                drawn += size_t(n);
            } else if (n == 0 || errno != EINTR) {
                // No getrandom here: libsodium finds another source or stops the program.
                randombytes_buf(noncePool_.data() + drawn, noncePool_.size() - drawn);
                drawn = noncePool_.size();
            }
        }
        noncesUsed_ = 0;
    }
    std::memcpy(nonce, noncePool_.data() + noncesUsed_, kNonceBytes);
    noncesUsed_ += kNonceBytes;
}

std::optional<QString> SecretBox::open(const QString& stored) {
    if (!isProtected(stored)) {
        return stored;
    }
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(qsizetype(std::strlen(kProtectedPrefix))).toLatin1(),
        kBase64Options | QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || decoded.decoded.size() < overhead) {
        errorText_ = QStringLiteral("valeur protégée illisible");
        return std::nullopt;
    }
    if (!ensureKey(KeyUse::OpenOnly)) {
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    QByteArray plain(decoded.decoded.size() - overhead, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(decoded.decoded.size() - crypto_secretbox_NONCEBYTES),
            nonce, key_.data()) != 0) {
        errorText_ = QStringLiteral("la clé de %1 ne l'ouvre pas").arg(folder_);
        return std::nullopt;
    }
    QString secret = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return secret;
}

bool SecretBox::ensureKey(KeyUse use) {
    if (haveKey_) {
        return true;
    }
    if (keyMissing_ && use == KeyUse::OpenOnly) {
        return false;
    }
    if (sodium_init() < 0) {
        errorText_ = QStringLiteral("libsodium n'a pas pu démarrer");
        return false;
    }
    const QString path = folder_ + QLatin1Char('/') + QLatin1String(kKeyFileName);
    if (readKey(path)) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    if (use == KeyUse::OpenOnly) {
        keyMissing_ = true;
        errorText_ = QStringLiteral("aucune clé dans %1").arg(folder_);
        return false;
    }
    return createKey(folder_, path);
}

bool SecretBox::readKey(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: a FIFO in place of the key must not hold the caller.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int saved = errno;
        errorText_ = systemError(QStringLiteral("lecture de la clé"), path);
        errno = saved;
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
              info.st_size == static_cast<off_t>(key_.size());
    if (ok && (info.st_mode & 077) != 0) {
        // Ours but readable by others: close it up before use.
        ok = ::fchmod(fd, 0600) == 0;
    }
    size_t got = 0;
    while (ok && got < key_.size()) {
        const ssize_t n = ::read(fd, key_.data() + got, key_.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    if (!ok) {
        sodium_memzero(key_.data(), key_.size());
        errorText_ = QStringLiteral("la clé %1 n'est pas une clé de 32 octets à soi").arg(path);
        errno = EINVAL;
        return false;
    }
    haveKey_ = true;
    return true;
}

bool SecretBox::createKey(const QString& folder, const QString& path) {
    if (!makePrivateFolder(folder)) {
        errorText_ = systemError(QStringLiteral("création du dossier"), folder);
        return false;
    }
    // Write the key under a private name, then link it into place: a reader never
    // sees half a key, and of two writers racing the first one wins.
    QByteArray temp = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        errorText_ = systemError(QStringLiteral("création de la clé"), path);
        return false;
    }
    std::array<unsigned char, 32> fresh{};
    crypto_secretbox_keygen(fresh.data());
    const bool written =
        ::fchmod(fd, 0600) == 0 && writeAll(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    ::close(fd);
    sodium_memzero(fresh.data(), fresh.size());
    bool usable = false;  // linked into place, or another writer was first
    if (written) {
        usable =
            ::link(temp.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST;
        if (!usable) {
            errorText_ = systemError(QStringLiteral("création de la clé"), path);
        }
    } else {
        errorText_ = systemError(QStringLiteral("écriture de la clé"), path);
    }
    ::unlink(temp.constData());
    if (!usable) {
        return false;
    }
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return readKey(path);
}

}  // namespace vespin
