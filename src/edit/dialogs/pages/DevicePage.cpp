/*
 * Builds one gesture page for either family, eedomus (id 104) or IPX800 (id 105), on a single
 * grid: a peripheral list or a board number in row 0, one row per gesture slot with a target field
 * and five action radios, a row of three display flags, then a font row. The family decides the
 * captions, the radio texts and whether a target is read as scenario text or a relay number.
 * loadControls and saveControls move values between the controls and copy_, and the font row saves
 * before its chooser and reloads after.
 */
#include "edit/dialogs/pages/DevicePage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

namespace {

// The rows of the page.
constexpr int kFirstGestureRow = 1;
// With five gesture slots the gestures take rows 1 to 5, the flags row 6 and the font row 7; row 0
// is the peripheral or board row.
constexpr int kFlagRow = kFirstGestureRow + kGestureSlots;
constexpr int kFontRow = kFlagRow + 1;

const std::array<QString, kGestureSlots> kGestures = {
    QStringLiteral("appuie simple"), QStringLiteral("mouvement vers haut"),
    QStringLiteral("mouvement vers bas"), QStringLiteral("mouvement vers gauche"),
    QStringLiteral("mouvement vers droite")};

// What the gesture rows of a family say.
struct FamilyTexts {
    int pageId;
    QString target;  // the caption of a row, before the gesture's name
    std::array<QString, 5> actions;
};

// The texts live in function statics built on first use; any family other than Eedomus gets the
// IPX800 texts.
const FamilyTexts& textsOf(DevicePage::Family family) {
    static const FamilyTexts eedomus{
        104,
        QStringLiteral("Scenario à lancer"),
        {QStringLiteral("Aucun"), QStringLiteral("Valeur"), QStringLiteral("Script"),
         QStringLiteral("Bascule"), QStringLiteral("Par défaut")}};
    static const FamilyTexts ipx800{
        105,
        QStringLiteral("Numéro relais et action à effectuer"),
        {QStringLiteral("Aucun"), QStringLiteral("On"), QStringLiteral("Off"),
         QStringLiteral("Bascule"), QStringLiteral("Par défaut")}};
    return family == DevicePage::Family::Eedomus ? eedomus : ipx800;
}

// The name of a gesture row as a refusal tells it: "Scenario à lancer (appuie
// simple)". Its caption adds " :".
QString rowName(DevicePage::Family family, int slot) {
    // For an IPX800 page, slot 2 gives "Numéro relais et action à effectuer (mouvement vers bas)".
    return textsOf(family).target + QStringLiteral(" (") + kGestures[size_t(slot)] + u')';
}

}  // namespace

DevicePage::DevicePage(Family family, PlanObject& copy, const ObjectDialogContext& context,
                       QWidget* parent)
    : NaturePage(copy, context, textsOf(family).pageId, parent), family_(family) {
    auto* grid = new QGridLayout(this);
    // Only one of peripheral_ and board_ is created here, and loadControls and saveControls test
    // each for null before using it.
    if (family_ == Family::Eedomus) {
        addPeripheralRow(grid);
    } else {
        board_ = addTextRow(grid, 0, Control::Board, QStringLiteral("Numéro de l'IPX800 :"), this);
    }
    addGestureRows(grid);
    addFlagRow(grid);
    font_ = new FontRow(grid, kFontRow, this, copy_, context_);
    // The chooser starts from what the page shows; refusals wait for OK.
    font_->beforeChoice = [this] {
        // The throwaway reader swallows refusals so the chooser opens over unfinished fields; OK
        // reports them later.
        FieldReader ignored;
        saveControls(ignored);
    };
    font_->afterChoice = [this] { loadControls(); };
    loadControls();
}

void DevicePage::addPeripheralRow(QGridLayout* grid) {
    auto* caption = new QLabel(QStringLiteral("Code API :"), this);
    peripheral_ = new QComboBox(this);
    peripheral_->setObjectName(controlName(Control::Peripheral));
    caption->setBuddy(peripheral_);
    // Items read "id : name" in catalogue order, so a list index is also a catalogue index.
    for (const CatalogueEntry& entry : context_.catalogue) {
        peripheral_->addItem(QString::number(entry.id) + QStringLiteral(" : ") + entry.name);
    }
    grid->addWidget(caption, 0, 0);
    grid->addWidget(peripheral_, 0, 1, 1, 2);
    // The choice alone sets the peripheral: the preselection does not.
    connect(peripheral_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < context_.catalogue.size()) {
            copy_.eedomusPeriphId = context_.catalogue[size_t(index)].id;
        }
    });
}

void DevicePage::addGestureRows(QGridLayout* grid) {
    const FamilyTexts& texts = textsOf(family_);
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        const int row = kFirstGestureRow + slot;
        auto* caption = new QLabel(rowName(family_, slot) + QStringLiteral(" :"), this);
        auto* target = new QLineEdit(this);
        target->setObjectName(controlName(kTargets[size_t(slot)]));
        caption->setBuddy(target);
        // The radios sit in their own zero-margin widget so the five of them fill the third grid
        // column.
        auto* radios = new QWidget(this);
        auto* radioRow = new QHBoxLayout(radios);
        radioRow->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(radios);
        group->setObjectName(QStringLiteral("group") +
                             QString::number(int(kActions[size_t(slot)])));
        for (int value = 0; value < 5; ++value) {
            auto* radio = new QRadioButton(texts.actions[size_t(value)], radios);
            radio->setObjectName(radioName(kActions[size_t(slot)], value));
            // The button ids 0 to 4 are the stored action values, so checkedId and button(value)
            // map directly between radios and copy_.action.
            group->addButton(radio, value);
            radioRow->addWidget(radio);
        }
        grid->addWidget(caption, row, 0);
        grid->addWidget(target, row, 1);
        grid->addWidget(radios, row, 2);
        targets_[size_t(slot)] = target;
        actions_[size_t(slot)] = group;
    }
}

void DevicePage::addFlagRow(QGridLayout* grid) {
    showIcon_ = addCheck(Control::ShowIcon, QStringLiteral("Afficher l'icone :"), this);
    showTitle_ = addCheck(Control::ShowTitle, QStringLiteral("Afficher le titre :"), this);
    showValue_ = addCheck(Control::ShowValue, QStringLiteral("Afficher la valeur :"), this);
    int column = 0;
    // Each box gets its own column of the flags row, with its caption before the box.
    for (QCheckBox* box : {showIcon_, showTitle_, showValue_}) {
        box->setLayoutDirection(Qt::RightToLeft);
        grid->addWidget(box, kFlagRow, column++);
    }
}

int DevicePage::action(int slot) const {
    // Returns -1 when no radio of the slot is checked.
    return actions_[size_t(slot)]->checkedId();
}

// Checks the radio whose id is value, or clears the whole row when no radio has that id.
void DevicePage::showAction(int slot, int value) {
    QButtonGroup* group = actions_[size_t(slot)];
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

void DevicePage::loadControls() {
    if (peripheral_ != nullptr && peripheral_->count() > 0) {
        // With catalogue ids {12, 40} and a stored id of 40, index 1 is shown; an unknown id shows
        // index 0 while copy_ keeps its own id.
        int selected = 0;
        for (size_t i = 0; i < context_.catalogue.size(); ++i) {
            if (context_.catalogue[i].id == copy_.eedomusPeriphId) {
                selected = int(i);
                break;
            }
        }
        peripheral_->setCurrentIndex(selected);
    }
    if (board_ != nullptr) {
        board_->setText(QString::number(copy_.ipxBoard));
    }
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        // The IPX800 family shows the relay as a number, the eedomus family the scenario text.
        targets_[size_t(slot)]->setText(family_ == Family::Eedomus
                                            ? copy_.scenario[size_t(slot)]
                                            : QString::number(copy_.ipxRelay[size_t(slot)]));
        showAction(slot, copy_.action[size_t(slot)]);
    }
    showIcon_->setChecked(copy_.showIcon != 0);
    showTitle_->setChecked(copy_.showTitle != 0);
    showValue_->setChecked(copy_.showValue != 0);
    font_->showSummary();
}

void DevicePage::saveControls(FieldReader& reader) {
    if (board_ != nullptr) {
        // Only the IPX800 family has a board field to read.
        reader.integer(board_, QStringLiteral("Numéro de l'IPX800"), copy_.ipxBoard);
    }
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        QLineEdit* target = targets_[size_t(slot)];
        if (family_ == Family::Eedomus) {
            // Refusals are named like the row captions, without the " :".
            reader.text(target, rowName(family_, slot), copy_.scenario[size_t(slot)]);
        } else {
            reader.integer(target, rowName(family_, slot), copy_.ipxRelay[size_t(slot)]);
        }
    }
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        // A slot without a chosen action keeps its value.
        if (const int chosen = action(slot); chosen >= 0) {
            copy_.action[size_t(slot)] = chosen;
        }
    }
    // Each flag maps to 1 or 0 in copy_.
    copy_.showIcon = showIcon_->isChecked() ? 1 : 0;
    copy_.showTitle = showTitle_->isChecked() ? 1 : 0;
    copy_.showValue = showValue_->isChecked() ? 1 : 0;
    font_->showSummary();
}

}  // namespace vespin
