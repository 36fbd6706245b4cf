#pragma once

// The eedomus request forms. Every piece is inserted exactly as stored (no
// percent-encoding) and the query keys stand in the controller's order. Pure
// functions of the settings; any thread.

#include <QString>

#include "config/AppSettings.h"

namespace vespin {

// LAN address + "/api" in LAN mode with a LAN address; else WAN address + ":" +
// port + "/api" with a WAN address; else the cloud API root (no "/api").
QString eedomusBaseUrl(const AppSettings& settings);

QString eedomusCatalogueUrl(const AppSettings& settings);
QString eedomusStatesUrl(const AppSettings& settings, const QString& idList);
QString eedomusValueListUrl(const AppSettings& settings, int periphId);
QString eedomusSetValueUrl(const AppSettings& settings, int periphId, const QString& value);
QString eedomusToggleUrl(const AppSettings& settings, int periphId);
QString eedomusScriptUrl(const AppSettings& settings, const QString& script);
QString eedomusIconUrl(const AppSettings& settings, const QString& iconName);

}  // namespace vespin
