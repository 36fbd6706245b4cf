// vespin-cfg tokens FILE [--stream]: the symbols the JSON reader sees, one a line.
// The value of a secret key ("APISecret", "Password") is shown as *** unless it is
// in protected form, so a hand-written file never puts a secret on the screen.

#include <QFile>
#include <cstdio>

#include "Commands.h"
#include "config/ConfigKeys.h"
#include "config/IoDeviceByteStream.h"
#include "config/JsonTokenizer.h"
#include "config/SecretBox.h"
#include "util/TextUtils.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitStalled = 3;

// The name and value stay after the pair (ObjectEnd, End), so every line is masked.
QString shownValue(const vespin::JsonSymbol& symbol) {
    const QString key = vespin::foldLower(QString(symbol.name));
    const bool secret = key == vespin::foldLower(QLatin1String(vespin::keys::kApiSecret)) ||
                        key == vespin::foldLower(QLatin1String(vespin::keys::kCameraPassword));
    if (secret && !symbol.value.isEmpty() && !vespin::SecretBox::isProtected(symbol.value)) {
        return QStringLiteral("***");
    }
    return QString(symbol.value);
}

void printSymbol(const vespin::JsonSymbol& symbol) {
    const QByteArray line = QByteArray(vespin::symbolKindName(symbol.kind)) + '\t' +
                            QString(symbol.name).toUtf8() + '\t' + shownValue(symbol).toUtf8() +
                            '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
}

// Prints from the current symbol on, until End or a stall.
int printSymbols(vespin::JsonTokenizer& reader) {
    for (;;) {
        if (reader.stalled()) {
            std::fputs("Stalled\n", stdout);
            return kExitStalled;
        }
        printSymbol(reader.symbol());
        if (reader.symbol().kind == vespin::SymbolKind::End) {
            return kExitOk;
        }
        reader.next();
    }
}

}  // namespace

int runTokens(const QStringList& args) {
    QString path;
    bool stream = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--stream")) {
            stream = true;
        } else if (path.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            path = arg;
        } else {
            std::fprintf(stderr, "vespin-cfg tokens: unexpected argument '%s'\n", qPrintable(arg));
            return kExitUsage;
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: vespin-cfg tokens FILE [--stream]\n");
        return kExitUsage;
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vespin-cfg tokens: cannot open '%s': %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return kExitUsage;
    }

    vespin::JsonTokenizer reader;
    if (stream) {
        vespin::IoDeviceByteStream bytes(&file);
        reader.attachStream(&bytes);
        reader.next();
        const int code = printSymbols(reader);
        std::fflush(stdout);
        return code;
    }
    file.close();
    if (!reader.openFile(path)) {
        std::fprintf(stderr, "vespin-cfg tokens: cannot read '%s'\n", qPrintable(path));
        return kExitUsage;
    }
    const int code = printSymbols(reader);
    std::fflush(stdout);
    return code;
}
