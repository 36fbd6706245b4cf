/*
 * Shows the object's picture path in a browse field and reads it back as text labelled "Image".
 */
#include "edit/dialogs/pages/PicturePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

PicturePage::PicturePage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent)
    : NaturePage(copy, context, 109, parent) {
    auto* grid = new QGridLayout(this);
    auto* caption = new QLabel(QStringLiteral("Image :"), this);
    grid->addWidget(caption, 0, 0);
    // makeBrowseField fills path_ through the pointer, which is why setBuddy and loadControls come
    // after this call.
    grid->addWidget(makeBrowseField(Control::Picture, BrowseKind::File, &path_, this), 0, 1);
    caption->setBuddy(path_);
    // The empty stretching row keeps the picture row at the top of the page.
    grid->setRowStretch(1, 1);
    loadControls();
}

void PicturePage::loadControls() {
    path_->setText(copy_.imagePath);
}

void PicturePage::saveControls(FieldReader& reader) {
    reader.text(path_, QStringLiteral("Image"), copy_.imagePath);
}

}  // namespace vespin
