#pragma once

#include <array>

#include "edit/dialogs/pages/NaturePage.h"
#include "model/ObjectNature.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vespin {

// The page of an eedomus object (page104) or of an IPX800 one (page105). Both
// start with a row of their own: the eedomus peripheral, chosen in the catalogue,
// or the IPX800 board number. Then, one row per gesture slot (press, up, down,
// left, right): what the gesture runs (an eedomus scenario, or an IPX800 relay
// number) and the action, one of five radio buttons; then the display flags and
// the font.
class DevicePage : public NaturePage {
    Q_OBJECT

public:
    enum class Family { Eedomus, Ipx800 };

    enum class Control {
        PressTarget = 1004,  // the scenario or relay of each gesture
        UpTarget = 1005,
        DownTarget = 1006,
        LeftTarget = 1008,
        RightTarget = 1009,
        PressAction = 1011,  // the first radio button of each gesture's action
        UpAction = 1018,
        DownAction = 1021,
        LeftAction = 1024,
        RightAction = 1027,
        Board = 1012,       // IPX800
        Peripheral = 1013,  // eedomus
        ShowIcon = 1014,
        ShowValue = 1015,
        ShowTitle = 1071,
    };
    static constexpr std::array<Control, kGestureSlots> kTargets = {
        Control::PressTarget, Control::UpTarget, Control::DownTarget, Control::LeftTarget,
        Control::RightTarget};
    static constexpr std::array<Control, kGestureSlots> kActions = {
        Control::PressAction, Control::UpAction, Control::DownAction, Control::LeftAction,
        Control::RightAction};

    DevicePage(Family family, PlanObject& copy, const ObjectDialogContext& context,
               QWidget* parent);

    void loadControls() override;
    void saveControls(FieldReader& reader) override;

private:
    void addPeripheralRow(QGridLayout* grid);
    void addGestureRows(QGridLayout* grid);
    void addFlagRow(QGridLayout* grid);
    // The action of the slot's checked button; -1 when none is (the stored value
    // had none).
    int action(int slot) const;
    void showAction(int slot, int value);

    Family family_;
    QComboBox* peripheral_ = nullptr;  // eedomus only
    QLineEdit* board_ = nullptr;       // IPX800 only
    std::array<QLineEdit*, kGestureSlots> targets_{};
    std::array<QButtonGroup*, kGestureSlots> actions_{};
    QCheckBox* showIcon_ = nullptr;
    QCheckBox* showTitle_ = nullptr;
    QCheckBox* showValue_ = nullptr;
    FontRow* font_ = nullptr;
};

}  // namespace vespin
