#pragma once

#include <memory>

#include "edit/dialogs/pages/NaturePage.h"

class QComboBox;

namespace vespin {

// The eedomus page: the peripheral, a scenario and an action per gesture, the
// display flags and the font.
class EedomusPage : public NaturePage {
    Q_OBJECT

public:
    EedomusPage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent);
    ~EedomusPage() override;

    void loadControls() override;
    void saveControls(FieldReader& reader) override;

private:
    QComboBox* periph_;
    std::unique_ptr<DeviceRows> rows_;
};

}  // namespace vespin
