#include "edit/dialogs/PlanDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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
    label_ = addTextRow(grid, 0, 1000, QStringLiteral("Libellé :"), this);
    auto* imageCaption = new QLabel(QStringLiteral("Image :"), this);
    grid->addWidget(imageCaption, 1, 0);
    grid->addWidget(makeBrowseField(1015, BrowseKind::File, &image_, this), 1, 1);
    imageCaption->setBuddy(image_);
    if (plan_ != nullptr) {
        label_->setText(plan_->label);
        image_->setText(plan_->imagePath);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(controlName(1));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(controlName(2));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PlanDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PlanDialog::reject);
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
    if (!reader.report(this)) {
        return;
    }
    if (plan_ != nullptr) {
        plan_->label = label;
        plan_->imagePath = relativePath(programFolder_, image);
    }
    QDialog::accept();
}

}  // namespace vespin
