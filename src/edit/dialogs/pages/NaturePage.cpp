#include "edit/dialogs/pages/NaturePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "config/FontText.h"
#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

NaturePage::NaturePage(PlanObject& copy, const ObjectDialogContext& context, int resourceId,
                       QWidget* parent)
    : QWidget(parent), copy_(copy), context_(context) {
    setObjectName(QStringLiteral("page") + QString::number(resourceId));
}

GestureRows::GestureRows(QGridLayout* grid, int firstRow, const std::array<QString, 5>& captions,
                         const std::array<QString, 5>& choices, QWidget* parent) {
    for (int slot = 0; slot < 5; ++slot) {
        const int row = firstRow + slot;
        auto* caption = new QLabel(captions[size_t(slot)], parent);
        auto* field = new QLineEdit(parent);
        field->setObjectName(controlName(kFieldIds[size_t(slot)]));
        caption->setBuddy(field);
        auto* radios = new QWidget(parent);
        auto* radioRow = new QHBoxLayout(radios);
        radioRow->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(radios);
        group->setObjectName(QStringLiteral("group") +
                             QString::number(kFirstRadioIds[size_t(slot)]));
        for (int value = 0; value < 5; ++value) {
            auto* radio = new QRadioButton(choices[size_t(value)], radios);
            radio->setObjectName(radioName(kFirstRadioIds[size_t(slot)], value));
            group->addButton(radio, value);
            radioRow->addWidget(radio);
        }
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        grid->addWidget(radios, row, 2);
        fields_[size_t(slot)] = field;
        groups_[size_t(slot)] = group;
    }
}

int GestureRows::choice(int slot) const {
    return groups_[size_t(slot)]->checkedId();
}

void GestureRows::setChoice(int slot, int value) {
    QButtonGroup* group = groups_[size_t(slot)];
    if (QAbstractButton* button = group->button(value)) {
        button->setChecked(true);
    } else {
        // A value no button stands for: none is checked, and it stays as it is
        // unless the user picks one.
        group->setExclusive(false);
        for (QAbstractButton* any : group->buttons()) {
            any->setChecked(false);
        }
        group->setExclusive(true);
    }
}

FontRow::FontRow(QGridLayout* grid, int row, NaturePage* page, PlanObject& copy,
                 const ObjectDialogContext& context)
    : QObject(page), page_(page), copy_(copy), context_(context) {
    auto* button = new QPushButton(QStringLiteral("Police"), page);
    button->setObjectName(controlName(1076));
    button->setAutoDefault(false);
    summary_ = new QLabel(page);
    summary_->setObjectName(controlName(1077));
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
    if (chooseFont(copy_.font, copy_.textColor, page_, context_.fontRunner) && afterChoice) {
        afterChoice();
    }
    showSummary();
}

DisplayFlags::DisplayFlags(QGridLayout* grid, int row, QWidget* parent)
    : icon_(addCheck(1014, QStringLiteral("Afficher l'icone :"), parent)),
      title_(addCheck(1071, QStringLiteral("Afficher le titre :"), parent)),
      value_(addCheck(1015, QStringLiteral("Afficher la valeur :"), parent)) {
    for (QCheckBox* box : {icon_, title_, value_}) {
        box->setLayoutDirection(Qt::RightToLeft);
    }
    grid->addWidget(icon_, row, 0);
    grid->addWidget(title_, row, 1);
    grid->addWidget(value_, row, 2);
}

void DisplayFlags::load(const PlanObject& copy) {
    icon_->setChecked(copy.showIcon != 0);
    title_->setChecked(copy.showTitle != 0);
    value_->setChecked(copy.showValue != 0);
}

void DisplayFlags::save(PlanObject& copy) const {
    copy.showIcon = icon_->isChecked() ? 1 : 0;
    copy.showTitle = title_->isChecked() ? 1 : 0;
    copy.showValue = value_->isChecked() ? 1 : 0;
}

DeviceRows::DeviceRows(QGridLayout* grid, NaturePage* page, PlanObject& copy,
                       const ObjectDialogContext& context, const std::array<QString, 5>& captions,
                       const std::array<QString, 5>& choices)
    : copy_(copy),
      gestures_(grid, 1, captions, choices, page),
      flags_(grid, 6, page),
      font_(new FontRow(grid, 7, page, copy, context)) {
    // The chooser starts from what the page shows; refusals wait for OK.
    font_->beforeChoice = [page] {
        FieldReader ignored;
        page->saveControls(ignored);
    };
    font_->afterChoice = [page] { page->loadControls(); };
}

void DeviceRows::load() {
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        gestures_.setChoice(slot, copy_.action[size_t(slot)]);
    }
    flags_.load(copy_);
    font_->showSummary();
}

void DeviceRows::save() {
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        const int choice = gestures_.choice(slot);
        if (choice >= 0) {
            copy_.action[size_t(slot)] = choice;
        }
    }
    flags_.save(copy_);
    font_->showSummary();
}

}  // namespace vespin
