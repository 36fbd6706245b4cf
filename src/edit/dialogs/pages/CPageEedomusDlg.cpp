/*
 * Builds the eedomus page with id 104: a peripheral list from the catalogue, five gesture rows
 * each with a scenario field and an action choice, display flags and a font row, all on copy_.
 * loadControls fills the controls from copy_, saveControls reads them back through the caller's
 * FieldReader, and the font row saves the page before its chooser and reloads it after.
 */
#include "edit/dialogs/pages/CPageEedomusDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

CPageEedomusDlg::CPageEedomusDlg(PlanObject& copy, const ObjectDialogContext& context,
                                 QWidget* parent)
    : NaturePage(copy, context, 104, parent) {
    auto* grid = new QGridLayout(this);
    auto* caption = new QLabel(QStringLiteral("Code API :"), this);
    periph_ = new QComboBox(this);
    periph_->setObjectName(controlName(1013));
    caption->setBuddy(periph_);
    // Each item reads "id : name", in catalogue order, so a list index is also a catalogue index.
    for (const CatalogueEntry& entry : context.catalogue) {
        periph_->addItem(QString::number(entry.id) + QStringLiteral(" : ") + entry.name);
    }
    grid->addWidget(caption, 0, 0);
    grid->addWidget(periph_, 0, 1, 1, 2);
    rows_ = std::make_unique<GestureRows>(
        grid, 1,
        std::array<QString, 5>{QStringLiteral("Scenario à lancer (appuie simple) :"),
                               QStringLiteral("Scenario à lancer (mouvement vers haut) :"),
                               QStringLiteral("Scenario à lancer (mouvement vers bas) :"),
                               QStringLiteral("Scenario à lancer (mouvement vers gauche) :"),
                               QStringLiteral("Scenario à lancer (mouvement vers droite) :")},
        std::array<QString, 5>{QStringLiteral("Aucun"), QStringLiteral("Valeur"),
                               QStringLiteral("Script"), QStringLiteral("Bascule"),
                               QStringLiteral("Par défaut")},
        this);
    flags_ = std::make_unique<DisplayFlags>(grid, 6, this);
    font_ = new FontRow(grid, 7, this, copy_, context_);
    // The chooser starts from what the page shows; refusals wait for OK.
    font_->beforeChoice = [this] {
        FieldReader ignored;
        saveControls(ignored);
    };
    // Reloading after the chooser shows copy_ as it stands once the font has been chosen.
    font_->afterChoice = [this] { loadControls(); };

    // The choice alone sets the peripheral: the preselection does not.
    connect(periph_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < context_.catalogue.size()) {
            copy_.eedomusPeriphId = context_.catalogue[size_t(index)].id;
        }
    });
    loadControls();
}

CPageEedomusDlg::~CPageEedomusDlg() = default;

void CPageEedomusDlg::loadControls() {
    // With catalogue ids {12, 40}, a stored id of 40 selects index 1; an id not in the catalogue
    // shows index 0 while copy_ keeps its own id until the user picks one.
    int selected = 0;
    for (size_t i = 0; i < context_.catalogue.size(); ++i) {
        if (context_.catalogue[i].id == copy_.eedomusPeriphId) {
            selected = int(i);
            break;
        }
    }
    // An empty catalogue gives an empty list, which is left with no selection.
    if (periph_->count() > 0) {
        periph_->setCurrentIndex(selected);
    }
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        rows_->field(slot)->setText(copy_.scenario[size_t(slot)]);
        rows_->setChoice(slot, copy_.action[size_t(slot)]);
    }
    flags_->load(copy_);
    font_->showSummary();
}

void CPageEedomusDlg::saveControls(FieldReader& reader) {
    // These names label the refusals; the captions are the same texts followed by " :".
    static const std::array<const char*, 5> names = {
        "Scenario à lancer (appuie simple)", "Scenario à lancer (mouvement vers haut)",
        "Scenario à lancer (mouvement vers bas)", "Scenario à lancer (mouvement vers gauche)",
        "Scenario à lancer (mouvement vers droite)"};
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        reader.text(rows_->field(slot), QString::fromUtf8(names[size_t(slot)]),
                    copy_.scenario[size_t(slot)]);
        const int choice = rows_->choice(slot);
        // A negative choice leaves the stored action of that slot as it is.
        if (choice >= 0) {
            copy_.action[size_t(slot)] = choice;
        }
    }
    flags_->save(copy_);
    font_->showSummary();
}

}  // namespace vespin
