/*
 * Lists the current plan's children in a combo, in their stored order, so a combo index is also a
 * child index. The copy's target plan number is written when the page is built and again on each
 * pick, so saveControls has nothing left to do.
 */
#include "edit/dialogs/pages/PlanAccessPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "edit/dialogs/DialogSupport.h"
#include "model/Plan.h"
#include "model/PlanObject.h"

namespace vespin {

PlanAccessPage::PlanAccessPage(PlanObject& copy, const ObjectDialogContext& context,
                               QWidget* parent)
    : NaturePage(copy, context, 107, parent) {
    auto* grid = new QGridLayout(this);
    auto* caption = new QLabel(QStringLiteral("Accès au plan :"), this);
    target_ = new QComboBox(this);
    target_->setObjectName(controlName(Control::Target));
    caption->setBuddy(target_);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(target_, 0, 1);
    grid->setRowStretch(1, 1);
    const Plan* plan = context_.currentPlan;
    if (plan != nullptr) {
        for (const auto& child : plan->children) {
            target_->addItem(child->label);
        }
    }
    loadControls();
    // Writes the shown child back. A target number that matched no child was shown as the first
    // child, so the object now leads there. With no plan or no children, the number keeps its
    // value.
    if (plan != nullptr && !plan->children.empty()) {
        copy_.targetPlanNumber = plan->children[size_t(target_->currentIndex())]->number;
    }
    connect(target_, &QComboBox::activated, this, [this](int index) {
        const Plan* current = context_.currentPlan;
        if (current != nullptr && index >= 0 && size_t(index) < current->children.size()) {
            copy_.targetPlanNumber = current->children[size_t(index)]->number;
        }
    });
}

void PlanAccessPage::loadControls() {
    const Plan* plan = context_.currentPlan;
    // Without a current plan or without children, the combo is empty and nothing is selected.
    if (plan == nullptr || plan->children.empty()) {
        return;
    }
    int selected = 0;
    for (size_t i = 0; i < plan->children.size(); ++i) {
        if (plan->children[i]->number == copy_.targetPlanNumber) {
            selected = int(i);
            break;
        }
    }
    target_->setCurrentIndex(selected);
}

void PlanAccessPage::saveControls(FieldReader& /*reader*/) {
    // The choice is taken as it is made.
}

}  // namespace vespin
