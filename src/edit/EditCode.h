#pragma once

// The optional code asked before edit mode: a few digits, kept only as a password
// hash (libsodium's crypto_pwhash_str form) in the station settings. Any thread;
// hashing takes a noticeable fraction of a second on purpose.

#include <QString>
#include <optional>

namespace vespin {

constexpr int kEditCodeMinDigits = 4;
constexpr int kEditCodeMaxDigits = 12;

// Digits only, between the two lengths above.
bool isValidEditCode(const QString& code);

// The stored form of a valid code; nothing for an invalid code or when hashing
// failed (out of memory).
std::optional<QString> hashEditCode(const QString& code);

// True when code is the one behind hash. An empty or damaged hash matches nothing.
bool checkEditCode(const QString& hash, const QString& code);

}  // namespace vespin
