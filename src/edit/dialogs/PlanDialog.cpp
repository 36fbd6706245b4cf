/*
 * Builds the plan dialog as a grid with a label row and a picture browse row, fills both from the
 * plan when one is given, and on OK reads them through a FieldReader before anything is written. A
 * refusal keeps the dialog open; otherwise the plan gets the new label and the picture path made
 * relative to the program folder.
 */
#include "edit/dialogs/PlanDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "config/FileUtils.h"
#include "edit/dialogs/DialogSupport.h"
#include "model/Plan.h"

namespace vespin {

PlanDialog::PlanDialog(Plan* plan, const QString& programFolder, QWidget* parent)
    : QDialog(parent), plan_(plan), programFolder_(programFolder) {
    setWindowTitle(QStringLiteral("Modification d'un plan"));
    setObjectName(QStringLiteral("dialog101"));
    auto* grid = new QGridLayout;
    label_ = addTextRow(grid, 0, Control::Label, QStringLiteral("Libellé :"), this);
    auto* imageCaption = new QLabel(QStringLiteral("Image :"), this);
    grid->addWidget(imageCaption, 1, 0);
    grid->addWidget(makeBrowseField(Control::Picture, BrowseKind::File, &image_, this), 1, 1);
    imageCaption->setBuddy(image_);
    // With a null plan both fields start empty, and OK still checks them but has nowhere to write
    // them.
    if (plan_ != nullptr) {
        label_->setText(plan_->label);
        image_->setText(plan_->imagePath);
    }
    QDialogButtonBox* buttons = makeDialogButtons(this, DialogButtons::OkCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

void PlanDialog::accept() {
    FieldReader reader;
    QString label;
    QString image;
    reader.text(label_, QStringLiteral("Libellé"), label);
    reader.text(image_, QStringLiteral("Image"), image);
    // report shows any refusal and returns false, so the dialog stays open and the plan keeps its
    // old label and picture.
    if (!reader.report(this)) {
        return;
    }
    if (plan_ != nullptr) {
        plan_->label = label;
        // The path typed or browsed is stored through relativePath against the program folder, so
        // the plan keeps the path relative to that folder.
        plan_->imagePath = relativePath(programFolder_, image);
    }
    QDialog::accept();
}

}  // namespace vespin
