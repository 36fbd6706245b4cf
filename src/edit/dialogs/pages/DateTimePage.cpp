/*
 * Builds the page with id 108 holding only a font row on copy_; loading and saving only refresh
 * its summary.
 */
#include "edit/dialogs/pages/DateTimePage.h"

#include <QGridLayout>

namespace vespin {

DateTimePage::DateTimePage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent)
    : NaturePage(copy, context, 108, parent) {
    auto* grid = new QGridLayout(this);
    font_ = new FontRow(grid, 0, this, copy_, context_);
    // The stretch on the empty row keeps the font row at the top.
    grid->setRowStretch(1, 1);
    loadControls();
}

void DateTimePage::loadControls() {
    font_->showSummary();
}

void DateTimePage::saveControls(FieldReader& /*reader*/) {
    font_->showSummary();
}

}  // namespace vespin
