// Loads arbitrary Run.Cfg and Trans.Cfg bytes: the input up to its first NUL byte is
// Run.Cfg, the rest Trans.Cfg (no NUL: everything is Trans.Cfg and Run.Cfg is
// missing). Loading must end without a fault whatever the bytes.

#include <QByteArray>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/Configuration.h"
#include "model/Plan.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Protected values look for a key; keep the user's own key folder out of it.
    static QTemporaryDir keys;
    qputenv("XDG_CONFIG_HOME", keys.path().toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QByteArray run = nul < 0 ? QByteArray() : input.left(nul);
    const QByteArray trans = nul < 0 ? input : input.mid(nul + 1);
    vespin::AppSettings settings;
    vespin::Rect designRect;
    auto root = std::make_unique<vespin::Plan>();
    vespin::loadConfigurationFromBytes(nul < 0 ? nullptr : &run, &trans, settings, designRect,
                                       *root);
    return 0;
}
