/*
 * Validates, hashes and checks the edit-mode code with libsodium's password-hashing string
 * functions, initialising the library once on first use. If that initialisation fails, no code can
 * be hashed and no hash matches.
 */
#include "edit/EditCode.h"

#include <sodium.h>

namespace vespin {

namespace {

bool sodiumReady() {
    // A function-local static runs sodium_init once, even with concurrent first calls, and every
    // later call reuses its result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

bool isValidEditCode(const QString& code) {
    if (code.size() < kEditCodeMinDigits || code.size() > kEditCodeMaxDigits) {
        return false;
    }
    for (const QChar c : code) {
        // Only ASCII digits pass: "0123" is valid, while "12a4" and "123" are not.
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

std::optional<QString> hashEditCode(const QString& code) {
    if (!isValidEditCode(code) || !sodiumReady()) {
        return std::nullopt;
    }
    const QByteArray digits = code.toLatin1();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, digits.constData(), static_cast<unsigned long long>(digits.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return std::nullopt;
    }
    return QString::fromLatin1(out);
}

bool checkEditCode(const QString& hash, const QString& code) {
    if (hash.isEmpty() || !sodiumReady()) {
        return false;
    }
    const QByteArray stored = hash.toLatin1();
    // A valid stored string, terminator included, fits in crypto_pwhash_STRBYTES; anything as long
    // or longer is refused before verification reads it.
    if (stored.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    const QByteArray digits = code.toLatin1();
    return crypto_pwhash_str_verify(stored.constData(), digits.constData(),
                                    static_cast<unsigned long long>(digits.size())) == 0;
}

}  // namespace vespin
