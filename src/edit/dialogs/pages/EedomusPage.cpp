/*
 * Builds the eedomus page. A peripheral combo, filled from the catalogue, sits above the gesture
 * rows that DeviceRows lays out with these scenario captions and five action labels. loadControls
 * shows the working copy. saveControls writes the scenario fields through the reader and hands the
 * rest to the rows. The peripheral is written only when the user picks one.
 */
#include "edit/dialogs/pages/EedomusPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

namespace {

const std::array<QString, 5> kCaptions = {
    QStringLiteral("Scenario à lancer (appuie simple) :"),
    QStringLiteral("Scenario à lancer (mouvement vers haut) :"),
    QStringLiteral("Scenario à lancer (mouvement vers bas) :"),
    QStringLiteral("Scenario à lancer (mouvement vers gauche) :"),
    QStringLiteral("Scenario à lancer (mouvement vers droite) :")};

}  // namespace

EedomusPage::EedomusPage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent)
    : NaturePage(copy, context, 104, parent) {
    auto* grid = new QGridLayout(this);
    auto* caption = new QLabel(QStringLiteral("Code API :"), this);
    periph_ = new QComboBox(this);
    periph_->setObjectName(controlName(1013));
    caption->setBuddy(periph_);
    // Items are added in catalogue order, so a combo index is also a catalogue index; the
    // activated handler and loadControls both rely on that.
    for (const CatalogueEntry& entry : context.catalogue) {
        periph_->addItem(QString::number(entry.id) + QStringLiteral(" : ") + entry.name);
    }
    grid->addWidget(caption, 0, 0);
    grid->addWidget(periph_, 0, 1, 1, 2);
    rows_ = std::make_unique<DeviceRows>(
        grid, this, copy_, context_, kCaptions,
        std::array<QString, 5>{QStringLiteral("Aucun"), QStringLiteral("Valeur"),
                               QStringLiteral("Script"), QStringLiteral("Bascule"),
                               QStringLiteral("Par défaut")});

    // The choice alone sets the peripheral: the preselection does not.
    connect(periph_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && size_t(index) < context_.catalogue.size()) {
            copy_.eedomusPeriphId = context_.catalogue[size_t(index)].id;
        }
    });
    loadControls();
}

EedomusPage::~EedomusPage() = default;

void EedomusPage::loadControls() {
    // When the stored peripheral id is missing from the catalogue, the first entry is shown.
    // copy_.eedomusPeriphId keeps its value until the user picks an entry.
    int selected = 0;
    for (size_t i = 0; i < context_.catalogue.size(); ++i) {
        if (context_.catalogue[i].id == copy_.eedomusPeriphId) {
            selected = int(i);
            break;
        }
    }
    // With an empty catalogue the combo has no items, and the index is left alone.
    if (periph_->count() > 0) {
        periph_->setCurrentIndex(selected);
    }
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        rows_->field(slot)->setText(copy_.scenario[size_t(slot)]);
    }
    rows_->load();
}

void EedomusPage::saveControls(FieldReader& reader) {
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        // The label is the caption without its last two characters, so "Scenario à lancer (appuie
        // simple) :" gives "Scenario à lancer (appuie simple)".
        reader.text(rows_->field(slot), kCaptions[size_t(slot)].chopped(2),
                    copy_.scenario[size_t(slot)]);
    }
    rows_->save();
}

}  // namespace vespin
