#pragma once

// The dialog "Modification d'un objet": every property of one object, on a private
// working copy that the caller takes after OK (copyFrom); cancel drops it. The
// nature-specific properties are on six pages over one area, only the page of the
// chosen nature shown. User-interface thread.

#include <QDialog>
#include <array>

#include "edit/dialogs/ObjectDialogContext.h"
#include "model/PlanObject.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace vespin {

class FieldReader;
class NaturePage;

class ObjectDialog : public QDialog {
    Q_OBJECT

public:
    // The dialog's own controls; each page names its own.
    enum class Control {
        Label = 1000,
        Width = 1001,
        Height = 1003,
        Nature = 1007,
        Detection = 1010,
        X = 1053,
        Y = 1055,
        Resizable = 1056,
        KeepAspect = 1057,
        DetectionNote = 1070,
        Pages = 1072,
    };

    ObjectDialog(const ObjectDialogContext& context, const PlanObject& object,
                 QWidget* parent = nullptr);
    ~ObjectDialog() override;

    PlanObject& workingCopy() { return copy_; }
    const PlanObject& workingCopy() const { return copy_; }
    int widthValue() const { return width_; }
    int heightValue() const { return height_; }
    // The page of the chosen nature; null for a nature without one.
    NaturePage* shownPage() const;

    void accept() override;

private:
    void loadOwnControls();
    void readOwnControls(FieldReader& reader);
    void natureChosen(int index);
    void sizeEdited();
    void showPageOf(ObjectNature nature);

    ObjectDialogContext context_;
    PlanObject copy_;
    int width_ = 0;
    int height_ = 0;

    QLineEdit* label_;
    QLineEdit* x_;
    QLineEdit* y_;
    QLineEdit* widthEdit_;
    QLineEdit* heightEdit_;
    QCheckBox* resizable_;
    QCheckBox* keepAspect_;
    QComboBox* nature_;
    QCheckBox* detection_;
    QStackedWidget* pages_;
    QWidget* noPage_;
    std::array<NaturePage*, kNatureCount> pageOf_{};
};

}  // namespace vespin
