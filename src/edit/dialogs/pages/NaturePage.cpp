/*
 * Gives each nature page its object name and its references to the working copy and the context.
 * Also builds the font row: a Police button and a summary label on one grid row.
 */
#include "edit/dialogs/pages/NaturePage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "config/FontText.h"
#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

NaturePage::NaturePage(PlanObject& copy, const ObjectDialogContext& context, int resourceId,
                       QWidget* parent)
    : QWidget(parent), copy_(copy), context_(context) {
    // A resourceId of 105 names the page "page105".
    setObjectName(QStringLiteral("page") + QString::number(resourceId));
}

FontRow::FontRow(QGridLayout* grid, int row, NaturePage* page, PlanObject& copy,
                 const ObjectDialogContext& context)
    : QObject(page), page_(page), copy_(copy), context_(context) {
    auto* button = new QPushButton(QStringLiteral("Police"), page);
    button->setObjectName(controlName(Control::Button));
    // Keeps the button from becoming the default button when it has focus, so Enter does not open
    // the font dialog.
    button->setAutoDefault(false);
    summary_ = new QLabel(page);
    summary_->setObjectName(controlName(Control::Summary));
    grid->addWidget(button, row, 0);
    grid->addWidget(summary_, row, 1, 1, 2);
    connect(button, &QPushButton::clicked, this, [this] { choose(); });
}

void FontRow::showSummary() {
    summary_->setText(fontSummary(copy_.font));
}

void FontRow::choose() {
    if (beforeChoice) {
        beforeChoice();
    }
    // afterChoice runs only when chooseFont reports a choice; the summary is refreshed either way.
    if (chooseFont(copy_.font, copy_.textColor, page_, context_.fontRunner) && afterChoice) {
        afterChoice();
    }
    showSummary();
}

}  // namespace vespin
