#pragma once

// Protection of the secrets kept in the configuration (the eedomus API secret and
// the camera passwords). A protected value is kProtectedPrefix followed by the
// base64url text (no padding) of a random nonce and the crypto_secretbox of the
// secret's UTF-8 bytes. The 32-byte key is made on first use in the user's own
// configuration folder ($XDG_CONFIG_HOME/vespin, else ~/.config/vespin; folder 0700,
// key file 0600), so a protected value opens only for the user who wrote it.
//
// A stored value without the prefix is the secret itself: hand-written files keep
// working. One SecretBox belongs to one thread; it reads the key at most once.

#include <QString>
#include <array>
#include <optional>

namespace vespin {

class SecretBox {
public:
    static constexpr const char* kProtectedPrefix = "vespin-secret:";
    static constexpr const char* kKeyFileName = "secret.key";
    static constexpr size_t kNonceBytes = 24;
    // Nonces drawn from the random source at a time.
    static constexpr size_t kPoolNonces = 64;

    // keyFolder: the folder of the key file; defaultKeyFolder() when empty.
    explicit SecretBox(const QString& keyFolder = {});
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // $XDG_CONFIG_HOME/vespin when that variable holds an absolute path, else
    // $HOME/.config/vespin.
    static QString defaultKeyFolder();

    static bool isProtected(const QString& stored);

    // The protected form of a secret; an empty secret stays empty. Nothing when the
    // key can be neither read nor made (errorText() says why).
    std::optional<QString> protect(const QString& secret);

    // The secret behind a stored value. Nothing when the value is protected but
    // cannot be opened (another user's key, a lost key, a damaged value).
    std::optional<QString> open(const QString& stored);

    const QString& errorText() const { return errorText_; }

private:
    enum class KeyUse { OpenOnly, CreateIfMissing };
    bool ensureKey(KeyUse use);
    bool readKey(const QString& path);
    bool createKey(const QString& folder, const QString& path);
    // The next unused nonce of the pool, drawing a new pool when it is spent.
    void takeNonce(unsigned char* nonce);

    QString folder_;
    std::array<unsigned char, 32> key_{};
    bool haveKey_ = false;
    bool keyMissing_ = false;  // looked for and not found (opening only)
    QString errorText_;
    std::array<unsigned char, kPoolNonces * kNonceBytes> noncePool_{};
    size_t noncesUsed_ = noncePool_.size();
};

}  // namespace vespin
