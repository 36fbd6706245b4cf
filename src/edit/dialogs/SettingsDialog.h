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
    SettingsDialog(AppSettings& settings, const QString& programFolder, QWidget* parent = nullptr);

    void accept() override;

    // The radio value of a pair: 0 for "LAN (local)", 1 for "WAN (distant)".
    int cameraMode() const;
    int eedomusMode() const;
    int ipx800Mode() const;

private:
    QButtonGroup* addModePair(QGridLayout* grid, int row, int lanId, const QString& caption);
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
