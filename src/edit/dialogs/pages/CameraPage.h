#pragma once

#include "edit/dialogs/pages/NaturePage.h"

class QCheckBox;
class QLineEdit;

namespace vespin {

// The camera page: local and remote address and port, user, password, continuous
// recording. A password that could not be opened at load shows as an empty field
// and stays as stored unless a new one is typed.
class CameraPage : public NaturePage {
    Q_OBJECT

public:
    enum class Control {
        LanHost = 1059,
        WanHost = 1061,
        WanPort = 1063,
        User = 1065,
        Password = 1067,
        LanPort = 1069,
        RecordingNote = 1070,
        Recording = 1075,
    };

    CameraPage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent);

    void loadControls() override;
    void saveControls(FieldReader& reader) override;

private:
    QLineEdit* lanHost_;
    QLineEdit* lanPort_;
    QLineEdit* wanHost_;
    QLineEdit* wanPort_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* recording_;
};

}  // namespace vespin
