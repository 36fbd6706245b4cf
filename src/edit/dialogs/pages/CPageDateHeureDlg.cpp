/*
 * Builds the page with id 108 holding only a font row on copy_, and reloading or saving the page
 * only refreshes the font summary.
 */
#include "edit/dialogs/pages/CPageDateHeureDlg.h"

#include <QGridLayout>

namespace vespin {

CPageDateHeureDlg::CPageDateHeureDlg(PlanObject& copy, const ObjectDialogContext& context,
                                     QWidget* parent)
    : NaturePage(copy, context, 108, parent) {
    auto* grid = new QGridLayout(this);
    font_ = new FontRow(grid, 0, this, copy_, context_);
    // Giving the empty row below all the stretch keeps the font row at the top of the page.
    grid->setRowStretch(1, 1);
    loadControls();
}

void CPageDateHeureDlg::loadControls() {
    font_->showSummary();
}

void CPageDateHeureDlg::saveControls(FieldReader& /*reader*/) {
    font_->showSummary();
}

}  // namespace vespin
