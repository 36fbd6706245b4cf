#pragma once

#include "edit/dialogs/pages/NaturePage.h"

class QLineEdit;

namespace vespin {

// The picture page: the picture file, kept relative to the program folder.
class PicturePage : public NaturePage {
    Q_OBJECT

public:
    enum class Control { Picture = 1015 };

    PicturePage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent);

    void loadControls() override;
    void saveControls(FieldReader& reader) override;

private:
    QLineEdit* path_;
};

}  // namespace vespin
