#pragma once

// The dialog "Paramètres": the general settings, on a private copy written back
// only on OK (texts, numbers, flags, the radio pairs of the connection modes, the
// recording folder with its final separator, the sleep picture relative to the
// program folder, and the optional edit-mode code). A numeric field that holds no
// integer, or a text holding a double quote, keeps the dialog open and changes
// nothing. User-interface thread.

#include <QDialog>
#include <array>

#include "config/AppSettings.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLineEdit;

namespace vespin {

class FieldReader;

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    enum class Control {
        SleepImage = 1000,
        Resident = 1001,
        SleepAllowed = 1002,
        CameraLan = 1003,  // each LAN radio button is followed by its WAN one
        CameraWan = 1004,
        EedomusLan = 1005,
        EedomusWan = 1006,
        Ipx800Lan = 1007,
        Ipx800Wan = 1008,
        RecordingFolder = 1009,
        EedomusLanAddress = 1059,
        EedomusWanAddress = 1061,
        EedomusWanPort = 1063,
        ApiUser = 1065,
        ApiSecret = 1067,
        Board1LanAddress = 1069,
        Board1WanAddress = 1071,
        Board1WanPort = 1073,
        Board2LanAddress = 1075,
        Board2WanAddress = 1077,
        Board2WanPort = 1079,
        SleepDelay1 = 1081,
        SleepDelay2 = 1083,
        SleepDelay3 = 1085,
        MinThreshold = 1087,
        Margin = 1089,
    };

    SettingsDialog(AppSettings& settings, const QString& programFolder, QWidget* parent = nullptr);

    void accept() override;

    // The radio value of a pair: 0 for "LAN (local)", 1 for "WAN (distant)".
    int cameraMode() const;
    int eedomusMode() const;
    int ipx800Mode() const;

private:
    QButtonGroup* addModePair(QGridLayout* grid, int row, Control lan, Control wan,
                              const QString& caption);
    bool readEditCode(QString& hash);

    AppSettings& settings_;
    QString programFolder_;

    QButtonGroup* cameraMode_;
    QButtonGroup* eedomusMode_;
    QButtonGroup* ipx800Mode_;
    QCheckBox* resident_;
    QCheckBox* sleepAllowed_;
    QLineEdit* sleepDelay1_;
    QLineEdit* sleepDelay2_;
    QLineEdit* sleepDelay3_;
    QLineEdit* recordingFolder_;
    QLineEdit* minThreshold_;
    QLineEdit* margin_;
    QLineEdit* eedomusLan_;
    QLineEdit* eedomusWan_;
    QLineEdit* eedomusWanPort_;
    QLineEdit* apiUser_;
    QLineEdit* apiSecret_;
    std::array<QLineEdit*, 3> boardLan_{};
    std::array<QLineEdit*, 3> boardWan_{};
    std::array<QLineEdit*, 3> boardWanPort_{};
    QLineEdit* sleepImage_;
    QLineEdit* editCode_;
    QCheckBox* editCodeRemove_;
};

}  // namespace vespin
