/*
 * Edits a copy of a plan object. The constructor copies the object, builds the common fields and
 * one nature page per group of natures in a stack, then shows the page of the object's nature.
 * Choosing a nature rereads the common fields into the copy and switches page, and editing the
 * width or height recomputes the copy's right and bottom edges. accept reads the common fields and
 * the shown page through one FieldReader and keeps the dialog open on the first refusal. Otherwise
 * it makes the image path relative to the program folder and closes.
 */
#include "edit/dialogs/ObjectDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/FileUtils.h"
#include "edit/dialogs/DialogSupport.h"
#include "edit/dialogs/pages/CameraPage.h"
#include "edit/dialogs/pages/DateTimePage.h"
#include "edit/dialogs/pages/DevicePage.h"
#include "edit/dialogs/pages/PicturePage.h"
#include "edit/dialogs/pages/PlanAccessPage.h"

namespace vespin {

ObjectDialog::ObjectDialog(const ObjectDialogContext& context, const PlanObject& object,
                           QWidget* parent)
    : QDialog(parent), context_(context) {
    setWindowTitle(QStringLiteral("Modification d'un objet"));
    setObjectName(QStringLiteral("dialog102"));
    copy_.copyFrom(object);
    // Size is edited apart from the edges: left 10 and right 110 give width 100.
    width_ = copy_.rect.right - copy_.rect.left;
    height_ = copy_.rect.bottom - copy_.rect.top;

    auto* grid = new QGridLayout;
    label_ = addTextRow(grid, 0, Control::Label, QStringLiteral("Libellé :"), this);
    x_ = addTextRow(grid, 1, Control::X, QStringLiteral("X :"), this);
    y_ = addTextRow(grid, 2, Control::Y, QStringLiteral("Y :"), this);
    widthEdit_ = addTextRow(grid, 3, Control::Width, QStringLiteral("Largeur :"), this);
    heightEdit_ = addTextRow(grid, 4, Control::Height, QStringLiteral("Hauteur :"), this);
    resizable_ = addCheck(Control::Resizable,
                          QStringLiteral("Agrandissement/diminution possible (lors de changement "
                                         "d'écran par exemple)"),
                          this);
    keepAspect_ = addCheck(Control::KeepAspect,
                           QStringLiteral("Garder les proportions lors des "
                                          "agrandissements/diminutions (les images ne seront pas "
                                          "déformées)"),
                           this);
    grid->addWidget(resizable_, 5, 0, 1, 2);
    grid->addWidget(keepAspect_, 6, 0, 1, 2);
    auto* natureCaption = new QLabel(QStringLiteral("Nature de l'objet :"), this);
    nature_ = new QComboBox(this);
    nature_->setObjectName(controlName(Control::Nature));
    natureCaption->setBuddy(nature_);
    for (int i = 0; i < kNatureCount; ++i) {
        // Names missing from the list give blank entries, so each index still equals its nature's
        // number.
        nature_->addItem(i < context_.natureNames.size() ? context_.natureNames[i] : QString());
    }
    grid->addWidget(natureCaption, 7, 0);
    grid->addWidget(nature_, 7, 1);
    detection_ = addCheck(Control::Detection, QStringLiteral("Détection :"), this);
    // Right to left puts the box after its text, lining the caption up with the other captions in
    // column 0.
    detection_->setLayoutDirection(Qt::RightToLeft);
    auto* detectionNote = new QLabel(
        QStringLiteral("Si coché, l'objet réagira à l'appuie sur son icone. A décocher afin "
                       "d'éviter des mauvaises actions sur l'écran de synthèse par exemple, il "
                       "ne sera qu'affiché"),
        this);
    detectionNote->setObjectName(controlName(Control::DetectionNote));
    detectionNote->setWordWrap(true);
    grid->addWidget(detection_, 8, 0);
    grid->addWidget(detectionNote, 8, 1);

    // The pages share one area; the stack shows one at a time.
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(controlName(Control::Pages));
    // The empty page is shown for a nature no page serves.
    noPage_ = new QWidget(pages_);
    pages_->addWidget(noPage_);
    // One page may serve several natures; pageOf_ maps each nature's number to its page.
    auto add = [this](NaturePage* page, std::initializer_list<ObjectNature> natures) {
        pages_->addWidget(page);
        for (ObjectNature nature : natures) {
            pageOf_[size_t(nature)] = page;
        }
    };
    // Every page gets the same copy_, so the page's values and the common fields end up in one
    // object.
    add(new PlanAccessPage(copy_, context_, pages_), {ObjectNature::PlanAccess});
    add(new DevicePage(DevicePage::Family::Eedomus, copy_, context_, pages_),
        {ObjectNature::Eedomus});
    add(new CameraPage(copy_, context_, pages_), {ObjectNature::IpCamera});
    add(new DateTimePage(copy_, context_, pages_), {ObjectNature::Date, ObjectNature::Time});
    add(new PicturePage(copy_, context_, pages_), {ObjectNature::Image});
    add(new DevicePage(DevicePage::Family::Ipx800, copy_, context_, pages_),
        {ObjectNature::IpxLamp, ObjectNature::IpxGate, ObjectNature::IpxShutter,
         ObjectNature::IpxMode});

    QDialogButtonBox* buttons = makeDialogButtons(this, DialogButtons::OkCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(pages_, 1);
    layout->addWidget(buttons);

    showPageOf(copy_.nature);
    loadOwnControls();

    // activated and textEdited fire only on the user's own changes, not on the setCurrentIndex and
    // setText calls of loadOwnControls.
    connect(nature_, &QComboBox::activated, this, [this](int index) { natureChosen(index); });
    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { sizeEdited(); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { sizeEdited(); });
}

ObjectDialog::~ObjectDialog() = default;

NaturePage* ObjectDialog::shownPage() const {
    return qobject_cast<NaturePage*>(pages_->currentWidget());
}

void ObjectDialog::showPageOf(ObjectNature nature) {
    const int index = int(nature);
    // A nature outside the table shows the empty page.
    NaturePage* page = index >= 0 && index < kNatureCount ? pageOf_[size_t(index)] : nullptr;
    pages_->setCurrentWidget(page != nullptr ? static_cast<QWidget*>(page) : noPage_);
}

void ObjectDialog::loadOwnControls() {
    label_->setText(copy_.label);
    x_->setText(QString::number(copy_.rect.left));
    y_->setText(QString::number(copy_.rect.top));
    widthEdit_->setText(QString::number(width_));
    heightEdit_->setText(QString::number(height_));
    resizable_->setChecked(copy_.resizable != 0);
    keepAspect_->setChecked(copy_.keepAspect != 0);
    const int nature = int(copy_.nature);
    // A nature outside the list shows none chosen, and stays as it is.
    nature_->setCurrentIndex(nature >= 0 && nature < kNatureCount ? nature : -1);
    detection_->setChecked(copy_.detection != 0);
}

void ObjectDialog::readOwnControls(FieldReader& reader) {
    reader.text(label_, QStringLiteral("Libellé"), copy_.label);
    reader.integer(x_, QStringLiteral("X"), copy_.rect.left);
    reader.integer(y_, QStringLiteral("Y"), copy_.rect.top);
    // Width and height go into width_ and height_; the rectangle's right and bottom are set only
    // by sizeEdited.
    reader.integer(widthEdit_, QStringLiteral("Largeur"), width_);
    reader.integer(heightEdit_, QStringLiteral("Hauteur"), height_);
    copy_.resizable = resizable_->isChecked() ? 1 : 0;
    copy_.keepAspect = keepAspect_->isChecked() ? 1 : 0;
    // Index -1, shown for a nature outside the list, keeps the copy's nature.
    if (nature_->currentIndex() >= 0) {
        copy_.nature = static_cast<ObjectNature>(nature_->currentIndex());
    }
    copy_.detection = detection_->isChecked() ? 1 : 0;
}

void ObjectDialog::natureChosen(int /*index*/) {
    // Fields that do not read yet keep their values; OK will say why.
    FieldReader reader;
    readOwnControls(reader);
    showPageOf(copy_.nature);
}

void ObjectDialog::sizeEdited() {
    // Right and bottom follow the width and height as they are typed; a field
    // that holds no integer yet changes nothing.
    const std::optional<int> left = parseInteger(x_->text());
    const std::optional<int> top = parseInteger(y_->text());
    const std::optional<int> width = parseInteger(widthEdit_->text());
    const std::optional<int> height = parseInteger(heightEdit_->text());
    // All four fields must read, so a half-typed X or Y also blocks the update.
    if (!left || !top || !width || !height) {
        return;
    }
    copy_.rect.left = *left;
    copy_.rect.top = *top;
    width_ = *width;
    height_ = *height;
    // Wraps as the stored 32-bit numbers would rather than overflowing.
    copy_.rect.right =
        static_cast<int>(static_cast<unsigned>(*left) + static_cast<unsigned>(*width));
    copy_.rect.bottom =
        static_cast<int>(static_cast<unsigned>(*top) + static_cast<unsigned>(*height));
}

void ObjectDialog::accept() {
    FieldReader reader;
    readOwnControls(reader);
    // Only the shown page saves, so pages of other natures leave the copy alone.
    if (NaturePage* page = shownPage()) {
        page->saveControls(reader);
    }
    // On a refusal the dialog stays open with the focus on the first bad field, and the image path
    // is not touched.
    if (!reader.report(this)) {
        return;
    }
    // Done only after every check has passed, just before closing.
    copy_.imagePath = relativePath(context_.programFolder, copy_.imagePath);
    QDialog::accept();
}

}  // namespace vespin
