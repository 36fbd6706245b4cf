#pragma once

#include <memory>

#include "edit/dialogs/pages/NaturePage.h"

namespace vespin {

// The IPX800 page: the board, a relay and an action per gesture, the display flags
// and the font.
class Ipx800Page : public NaturePage {
    Q_OBJECT

public:
    Ipx800Page(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent);
    ~Ipx800Page() override;

    void loadControls() override;
    void saveControls(FieldReader& reader) override;

private:
    QLineEdit* board_;
    std::unique_ptr<DeviceRows> rows_;
};

}  // namespace vespin
