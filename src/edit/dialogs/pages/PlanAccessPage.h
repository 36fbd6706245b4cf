#pragma once

#include "edit/dialogs/pages/NaturePage.h"

class QComboBox;

namespace vespin {

// The plan-access page: the child of the current plan the object leads to. Made
// with the dialog, it points an object that led nowhere at the first child.
class PlanAccessPage : public NaturePage {
    Q_OBJECT

public:
    enum class Control { Target = 1074 };

    PlanAccessPage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent);

    void loadControls() override;
    void saveControls(FieldReader& reader) override;

private:
    QComboBox* target_;
};

}  // namespace vespin
