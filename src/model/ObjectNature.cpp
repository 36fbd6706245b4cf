#include "model/ObjectNature.h"

#include <array>

namespace vespin {

namespace {

// The IPX800 natures are named so that the nature list tells them apart.
constexpr std::array<const char*, kNatureCount> kNatureNames = {
    "Accès à un plan", "Précédent",    "EEDOMUS",        "Caméra IP",    "Date",        "Heure",
    "Image",           "IPX800 lampe", "IPX800 portail", "IPX800 volet", "IPX800 mode",
};

}  // namespace

QString natureDisplayName(ObjectNature nature) {
    const int index = static_cast<int>(nature);
    if (index < 0 || index >= kNatureCount) {
        return QString();
    }
    return QString::fromUtf8(kNatureNames[index]);
}

QStringList natureDisplayNames() {
    QStringList names;
    names.reserve(kNatureCount);
    for (const char* name : kNatureNames) {
        names.append(QString::fromUtf8(name));
    }
    return names;
}

}  // namespace vespin
