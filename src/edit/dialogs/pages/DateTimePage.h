#pragma once

#include "edit/dialogs/pages/NaturePage.h"

namespace vespin {

// The date and time page: the font alone.
class DateTimePage : public NaturePage {
    Q_OBJECT

public:
    DateTimePage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent);

    void loadControls() override;
    void saveControls(FieldReader& reader) override;

private:
    FontRow* font_;
};

}  // namespace vespin
