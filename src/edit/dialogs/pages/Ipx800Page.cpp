/*
 * Builds the IPX800 page: a board-number row on top, then the gesture rows that DeviceRows lays
 * out with the relay captions and five action labels. The board and relay numbers are shown as
 * decimal text. They are read back as integers through the reader, after which the rows save the
 * rest.
 */
#include "edit/dialogs/pages/Ipx800Page.h"

#include <QGridLayout>
#include <QLineEdit>

#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

namespace {

const std::array<QString, 5> kCaptions = {
    QStringLiteral("Numéro relais et action à effectuer (appuie simple) :"),
    QStringLiteral("Numéro relais et action à effectuer (mouvement vers haut) :"),
    QStringLiteral("Numéro relais et action à effectuer (mouvement vers bas) :"),
    QStringLiteral("Numéro relais et action à effectuer (mouvement vers gauche) :"),
    QStringLiteral("Numéro relais et action à effectuer (mouvement vers droite) :")};

}  // namespace

Ipx800Page::Ipx800Page(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent)
    : NaturePage(copy, context, 105, parent) {
    auto* grid = new QGridLayout(this);
    board_ = addTextRow(grid, 0, 1012, QStringLiteral("Numéro de l'IPX800 :"), this);
    rows_ = std::make_unique<DeviceRows>(
        grid, this, copy_, context_, kCaptions,
        std::array<QString, 5>{QStringLiteral("Aucun"), QStringLiteral("On"), QStringLiteral("Off"),
                               QStringLiteral("Bascule"), QStringLiteral("Par défaut")});
    // loadControls uses rows_, so the copy is shown only after the rows are made.
    loadControls();
}

Ipx800Page::~Ipx800Page() = default;

void Ipx800Page::loadControls() {
    board_->setText(QString::number(copy_.ipxBoard));
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        rows_->field(slot)->setText(QString::number(copy_.ipxRelay[size_t(slot)]));
    }
    rows_->load();
}

void Ipx800Page::saveControls(FieldReader& reader) {
    // The board and each relay go through reader.integer, labelled by their caption without the
    // trailing " :". Slot 1, for example, is labelled "Numéro relais et action à effectuer
    // (mouvement vers haut)".
    reader.integer(board_, QStringLiteral("Numéro de l'IPX800"), copy_.ipxBoard);
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        reader.integer(rows_->field(slot), kCaptions[size_t(slot)].chopped(2),
                       copy_.ipxRelay[size_t(slot)]);
    }
    rows_->save();
}

}  // namespace vespin
