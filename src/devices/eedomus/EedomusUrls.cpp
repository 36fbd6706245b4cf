/*
 * Builds every eedomus request URL by plain string joining onto the base URL chosen from the
 * settings; one helper inserts the pair of credentials.
 */
#include "devices/eedomus/EedomusUrls.h"

namespace vespin {

namespace {

QString credentials(const AppSettings& s) {
    return QStringLiteral("api_user=") + s.apiUser + QStringLiteral("&api_secret=") + s.apiSecret;
}

}  // namespace

QString eedomusBaseUrl(const AppSettings& s) {
    // LAN mode applies only when a LAN address is set. For example, a WAN address with port 8080
    // gives that address followed by ":8080/api".
    if (s.eedomusLanMode != 0 && !s.eedomusLanAddress.isEmpty()) {
        return s.eedomusLanAddress + QStringLiteral("/api");
    }
    if (!s.eedomusWanAddress.isEmpty()) {
        return s.eedomusWanAddress + u':' + QString::number(s.eedomusWanPort) +
               QStringLiteral("/api");
    }
    return s.eedomusCloudUrl;
}

QString eedomusCatalogueUrl(const AppSettings& s) {
    return eedomusBaseUrl(s) + QStringLiteral("/get?action=periph.list&") + credentials(s);
}

QString eedomusStatesUrl(const AppSettings& s, const QString& idList) {
    return eedomusBaseUrl(s) + QStringLiteral("/get?action=periph.caract&periph_id=") + idList +
           u'&' + credentials(s);
}

QString eedomusValueListUrl(const AppSettings& s, int periphId) {
    return eedomusBaseUrl(s) + QStringLiteral("/get?action=periph.value_list&") + credentials(s) +
           QStringLiteral("&periph_id=") + QString::number(periphId);
}

QString eedomusSetValueUrl(const AppSettings& s, int periphId, const QString& value) {
    return eedomusBaseUrl(s) + QStringLiteral("/set?") + credentials(s) +
           QStringLiteral("&action=periph.value&periph_id=") + QString::number(periphId) +
           QStringLiteral("&value=") + value;
}

QString eedomusToggleUrl(const AppSettings& s, int periphId) {
    // The toggle uses the set-value form with the fixed text TOGGLE[0|100] as its value.
    return eedomusSetValueUrl(s, periphId, QStringLiteral("TOGGLE[0|100]"));
}

QString eedomusScriptUrl(const AppSettings& s, const QString& script) {
    // The script text follows "/script" directly with no separator added, so the stored text must
    // carry its own.
    return eedomusBaseUrl(s) + QStringLiteral("/script") + script;
}

QString eedomusIconUrl(const AppSettings& s, const QString& iconName) {
    // Icons come from the icon-server setting, not from the controller's base URL.
    return s.eedomusIconServer + QStringLiteral("/img/mdm/01/") + iconName;
}

}  // namespace vespin
