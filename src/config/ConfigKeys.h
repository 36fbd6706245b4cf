#pragma once

// The keys and file names of the configuration, shared by the loader and the saver.

namespace vespin::keys {

inline constexpr const char* kRunFile = "Run.Cfg";
inline constexpr const char* kTransFile = "Trans.Cfg";

// Run.Cfg, in the order they are written.
inline constexpr const char* kModeLanCamera = "ModeLanCamera";
inline constexpr const char* kModeLanEedomus = "ModeLanEedomus";
inline constexpr const char* kModeLanIpx800 = "ModeLanIPX800";
inline constexpr const char* kRecordingFolder = "RepertoireEnregistrement";
inline constexpr const char* kResident = "Resident";
inline constexpr const char* kSleepAllowed = "VeillePossible";
inline constexpr const char* kSleepDelay1 = "TempVeille1";
inline constexpr const char* kSleepDelay2 = "TempVeille2";
inline constexpr const char* kSleepDelay3 = "TempVeille3";
inline constexpr const char* kSleepDelay1Alias = "TempsVeille1";
inline constexpr const char* kSleepDelay2Alias = "TempsVeille2";
inline constexpr const char* kSleepDelay3Alias = "TempsVeille3";
inline constexpr const char* kCameraMinThreshold = "SeuilMiniCamera";
inline constexpr const char* kCameraMargin = "MargeCamera";
// Optional, written only when they differ from the defaults.
inline constexpr const char* kEedomusCloudUrl = "AdresseApiEedomus";
inline constexpr const char* kEedomusIconServer = "AdresseIconesEedomus";
// The commands that switch the monitor off and on, written only when set.
inline constexpr const char* kMonitorOffCommand = "CommandeEcranEteint";
inline constexpr const char* kMonitorOnCommand = "CommandeEcranAllume";
// Written last, and only when a code is set.
inline constexpr const char* kEditCode = "CodeParametrage";

// A plan object of Trans.Cfg, in the order they are written.
inline constexpr const char* kLabel = "Libelle";
inline constexpr const char* kImage = "Image";
inline constexpr const char* kNumber = "Numero";
inline constexpr const char* kScreen = "Ecran";
inline constexpr const char* kEedomusLan = "AdresseLanEedomus";
inline constexpr const char* kEedomusWan = "AdresseWanEedomus";
inline constexpr const char* kEedomusWanPort = "AdresseWanEedomusPort";
inline constexpr const char* kApiUser = "APIUser";
inline constexpr const char* kApiSecret = "APISecret";
inline constexpr const char* kSleepImage = "ImageVeille";
inline constexpr const char* kIpx800 = "IPX800";
inline constexpr const char* kObjects = "Objets";
inline constexpr const char* kChildren = "Transitions";

// A board entry of "IPX800" ("Numero" first).
inline constexpr const char* kBoardLan = "Lan";
inline constexpr const char* kBoardWan = "Wan";
inline constexpr const char* kBoardWanPort = "WanPort";

// An object entry of "Objets", in the order they are written ("Libelle" first,
// "Image" last).
inline constexpr const char* kNature = "Nature";
inline constexpr const char* kDetection = "Detection";
inline constexpr const char* kResizable = "Agrandissement";
inline constexpr const char* kKeepAspect = "GarderProportion";
inline constexpr const char* kScenario[5] = {"ScenarioAppuie", "ScenarioVersHaut",
                                             "ScenarioVersBas", "ScenarioVersGauche",
                                             "ScenarioVersDroite"};
inline constexpr const char* kAction[5] = {"ActionAppuie", "ActionVersHaut", "ActionVersBas",
                                           "ActionVersGauche", "ActionVersDroite"};
inline constexpr const char* kFont = "Police";
inline constexpr const char* kEedomusPeriph = "APIEedomus";
inline constexpr const char* kShowIcon = "EedomusAfficherIcone";
inline constexpr const char* kShowValue = "EedomusAfficherValeur";
inline constexpr const char* kShowTitle = "EedomusAfficherTitre";
inline constexpr const char* kIpxBoard = "NumeroIPX";
inline constexpr const char* kIpxRelay[5] = {"IPXAppuie", "IPXVersHaut", "IPXVersBas",
                                             "IPXVersGauche", "IPXVersDroite"};
inline constexpr const char* kCameraLanHost = "IPLocale";
inline constexpr const char* kCameraWanHost = "IPDistante";
inline constexpr const char* kCameraLanPort = "PortLocal";
inline constexpr const char* kCameraWanPort = "PortDistant";
inline constexpr const char* kCameraUser = "Utilisateur";
inline constexpr const char* kCameraPassword = "Password";
inline constexpr const char* kContinuousRecording = "EnregistrementContinue";
inline constexpr const char* kTargetPlan = "RaccourciTransition";

}  // namespace vespin::keys
