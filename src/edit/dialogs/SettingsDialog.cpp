/*
 * Builds the settings dialog as a scrolled column of groups (local modes and delays, eedomus, two
 * IPX800 boards, sleep picture and edit code), filled from the settings reference on construction.
 * accept works on a copy of those settings: every field is read through one FieldReader, then the
 * edit code is checked, and only when both pass are the flags, secret, paths and modes set on the
 * copy and the copy assigned back to the reference. The three mode getters read the radio pairs
 * and are also used by accept to turn the radio choice back into the stored LAN flag.
 */
#include "edit/dialogs/SettingsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/FileUtils.h"
#include "edit/EditCode.h"
#include "edit/dialogs/DialogSupport.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

// Joins the two caption fragments around the example address constant, so the remote-address
// captions all show the same example.
QString remote(const char* before, const char* after) {
    return QString::fromUtf8(before) + QLatin1String(kExamplePublicAddress) +
           QString::fromUtf8(after);
}

// Button id 0 is "LAN (local)" and id 1 is "WAN (distant)": any non-zero LAN flag checks LAN, zero
// checks WAN, so one button of the pair is always checked after loading.
void setMode(QButtonGroup* group, int lanMode) {
    group->button(lanMode != 0 ? 0 : 1)->setChecked(true);
}

}  // namespace

// Adds a caption and a LAN/WAN radio pair on one grid row; the WAN button takes the id after the
// LAN one, e.g. 1003 for the camera LAN button and 1004 for its WAN button, and the group is named
// "group1003".
QButtonGroup* SettingsDialog::addModePair(QGridLayout* grid, int row, int lanId,
                                          const QString& caption) {
    auto* group = new QButtonGroup(this);
    group->setObjectName(QStringLiteral("group") + QString::number(lanId));
    auto* lan = new QRadioButton(QStringLiteral("LAN (local)"), this);
    lan->setObjectName(controlName(lanId));
    auto* wan = new QRadioButton(QStringLiteral("WAN (distant)"), this);
    wan->setObjectName(controlName(lanId + 1));
    // The group ids 0 and 1 are what checkedId returns, and what setMode and accept rely on.
    group->addButton(lan, 0);
    group->addButton(wan, 1);
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(lan, row, 1);
    grid->addWidget(wan, row, 2);
    return group;
}

SettingsDialog::SettingsDialog(AppSettings& settings, const QString& programFolder, QWidget* parent)
    : QDialog(parent), settings_(settings), programFolder_(programFolder) {
    setWindowTitle(QStringLiteral("Paramètres"));
    setObjectName(QStringLiteral("dialog103"));

    // The groups are laid out in a plain widget that becomes the scroll area's content further
    // down, so a small screen can still reach every field.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);

    auto* local = new QGroupBox(QStringLiteral("Paramètres locaux au poste"), body);
    auto* localGrid = new QGridLayout(local);
    cameraMode_ =
        addModePair(localGrid, 0, 1003, QStringLiteral("Mode de fonctionnement Caméra IP :"));
    eedomusMode_ =
        addModePair(localGrid, 1, 1005, QStringLiteral("Mode de fonctionnement Eedomus :"));
    ipx800Mode_ =
        addModePair(localGrid, 2, 1007, QStringLiteral("Mode de fonctionnement IPX800 :"));
    resident_ = addCheck(
        1001,
        QStringLiteral("Application résidente. Dans ce cas, l'appuie sur le bouton Fermer mettra "
                       "l'application dans la barre de notification et restera active. Pour "
                       "fermer réellement l'application, il faudra appuyer sur le bouton Fermer "
                       "et faire un geste vers la droite."),
        local);
    sleepAllowed_ = addCheck(1002, QStringLiteral("Veille autorisée."), local);
    // Both check boxes span the three grid columns so their long captions are not squeezed into
    // the caption column.
    localGrid->addWidget(resident_, 3, 0, 1, 3);
    localGrid->addWidget(sleepAllowed_, 4, 0, 1, 3);
    auto* delays = new QGridLayout;
    sleepDelay1_ =
        addTextRow(delays, 0, 1081,
                   QStringLiteral("Affichage de l'image de veille après x secondes :"), local);
    sleepDelay2_ =
        addTextRow(delays, 1, 1083,
                   QStringLiteral("Affichage de la veille Windows après x secondes :"), local);
    sleepDelay3_ = addTextRow(delays, 2, 1085,
                              QStringLiteral("Extinction de l'écran après x secondes :"), local);
    auto* folderCaption = new QLabel(QStringLiteral("Répertoire enregitrement caméra :"), local);
    delays->addWidget(folderCaption, 3, 0);
    // makeBrowseField hands back the line edit through recordingFolder_, which the caption then
    // uses as its buddy.
    delays->addWidget(makeBrowseField(1009, BrowseKind::Folder, &recordingFolder_, local), 3, 1);
    folderCaption->setBuddy(recordingFolder_);
    minThreshold_ =
        addTextRow(delays, 4, 1087, QStringLiteral("Ne pas descendre en dessous de :"), local);
    // The third column of this row holds only the unit shown after the threshold field.
    delays->addWidget(new QLabel(QStringLiteral("Go sur le disque"), local), 4, 2);
    margin_ = addTextRow(delays, 5, 1089,
                         QStringLiteral("Taille à supprimer quand le seuil est atteint :"), local);
    localGrid->addLayout(delays, 5, 0, 1, 3);
    bodyLayout->addWidget(local);

    auto* eedomus = new QGroupBox(QStringLiteral("eedomus"), body);
    auto* eedomusGrid = new QGridLayout(eedomus);
    eedomusLan_ = addTextRow(eedomusGrid, 0, 1059,
                             QStringLiteral("Adresse IP locale (ex : 192.168.1.126) :"), eedomus);
    eedomusWan_ = addTextRow(
        eedomusGrid, 1, 1061,
        remote("Adresse IP distante (ex : ", "), laisser vide si pas d'adresse fixe :"), eedomus);
    eedomusWanPort_ =
        addTextRow(eedomusGrid, 2, 1063, QStringLiteral("N° port de redirection :"), eedomus);
    apiUser_ = addTextRow(eedomusGrid, 3, 1065, QStringLiteral("Utilisateur API :"), eedomus);
    apiSecret_ = addTextRow(eedomusGrid, 4, 1067, QStringLiteral("Mot de passe API :"), eedomus);
    apiSecret_->setEchoMode(QLineEdit::Password);
    bodyLayout->addWidget(eedomus);

    auto* boards = new QGroupBox(QStringLiteral("Gestion possible de deux IPX800"), body);
    auto* boardsRow = new QHBoxLayout(boards);
    // Slot 0 of these tables and of the board arrays is never used: the loop fills boards 1 and 2,
    // with ids 1069, 1071, 1073 for board 1 and 1075, 1077, 1079 for board 2 (first id plus 0, 2
    // and 4).
    const int firstIds[3] = {0, 1069, 1075};
    const char* lanExamples[3] = {
        "", "Adresse IP locale (ex : 192.168.1.200) :", "Adresse IP locale (ex : 192.168.1.201) :"};
    for (int n = 1; n <= 2; ++n) {
        auto* box = new QGroupBox(QString::number(n), boards);
        auto* grid = new QGridLayout(box);
        boardLan_[size_t(n)] =
            addTextRow(grid, 0, firstIds[n], QString::fromUtf8(lanExamples[n]), box);
        boardWan_[size_t(n)] =
            addTextRow(grid, 1, firstIds[n] + 2, remote("Adresse IP distante (ex : ", ") :"), box);
        boardWanPort_[size_t(n)] =
            addTextRow(grid, 2, firstIds[n] + 4, QStringLiteral("N° port de redirection :"), box);
        boardsRow->addWidget(box);
    }
    bodyLayout->addWidget(boards);

    auto* last = new QGridLayout;
    auto* imageCaption = new QLabel(QStringLiteral("Image de veille :"), body);
    last->addWidget(imageCaption, 0, 0);
    last->addWidget(makeBrowseField(1000, BrowseKind::File, &sleepImage_, body), 0, 1);
    imageCaption->setBuddy(sleepImage_);
    // The row is created with id 0 and then renamed, so the code field is found by the name
    // "editCode" rather than by a numbered control name.
    editCode_ = addTextRow(last, 1, 0,
                           QStringLiteral("Code d'accès au paramétrage (%1 à %2 chiffres) :")
                               .arg(kEditCodeMinDigits)
                               .arg(kEditCodeMaxDigits),
                           body);
    editCode_->setObjectName(QStringLiteral("editCode"));
    editCode_->setEchoMode(QLineEdit::Password);
    editCodeRemove_ = new QCheckBox(QStringLiteral("Supprimer le code"), body);
    editCodeRemove_->setObjectName(QStringLiteral("editCodeRemove"));
    last->addWidget(editCodeRemove_, 1, 2);
    bodyLayout->addLayout(last);

    // widgetResizable lets the body follow the width of the scroll area instead of keeping its own
    // size.
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The OK and Cancel buttons take the control names of ids 1 and 2, and Cancel gets a French
    // text; both are wired to this class's accept and reject.
    buttons->button(QDialogButtonBox::Ok)->setObjectName(controlName(1));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(controlName(2));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);

    // The controls start from the settings as they are.
    const AppSettings& s = settings_;
    setMode(cameraMode_, s.cameraLanMode);
    setMode(eedomusMode_, s.eedomusLanMode);
    setMode(ipx800Mode_, s.ipx800LanMode);
    resident_->setChecked(s.resident != 0);
    sleepAllowed_->setChecked(s.sleepAllowed != 0);
    sleepDelay1_->setText(QString::number(s.sleepDelay1));
    sleepDelay2_->setText(QString::number(s.sleepDelay2));
    sleepDelay3_->setText(QString::number(s.sleepDelay3));
    recordingFolder_->setText(s.recordingFolder);
    minThreshold_->setText(QString::number(s.cameraMinThreshold));
    margin_->setText(QString::number(s.cameraMargin));
    eedomusLan_->setText(s.eedomusLanAddress);
    eedomusWan_->setText(s.eedomusWanAddress);
    eedomusWanPort_->setText(QString::number(s.eedomusWanPort));
    apiUser_->setText(s.apiUser);
    apiSecret_->setText(s.apiSecret);
    // A stored secret that could not be opened shows as an empty field with "(inchangé)" as a
    // hint, and accept keeps it unless something is typed.
    if (!s.apiSecretUnopened.isEmpty()) {
        apiSecret_->setPlaceholderText(QStringLiteral("(inchangé)"));
    }
    for (int n = 1; n <= 2; ++n) {
        const Ipx800Board& board = s.ipx800Boards[size_t(n)];
        boardLan_[size_t(n)]->setText(board.lanAddress);
        boardWan_[size_t(n)]->setText(board.wanAddress);
        boardWanPort_[size_t(n)]->setText(QString::number(board.wanPort));
    }
    sleepImage_->setText(s.sleepImage);
    // The code itself is never shown, only whether a hash is stored: "(aucun)" without one,
    // "(inchangé)" with one, and the remove box can only be ticked when there is one to remove.
    editCode_->setPlaceholderText(s.editCodeHash.isEmpty() ? QStringLiteral("(aucun)")
                                                           : QStringLiteral("(inchangé)"));
    editCodeRemove_->setEnabled(!s.editCodeHash.isEmpty());
    resize(760, 640);
}

// checkedId gives 0 for LAN, 1 for WAN, and -1 if neither button is checked.
int SettingsDialog::cameraMode() const {
    return cameraMode_->checkedId();
}

int SettingsDialog::eedomusMode() const {
    return eedomusMode_->checkedId();
}

int SettingsDialog::ipx800Mode() const {
    return ipx800Mode_->checkedId();
}

// Writes the new hash into hash only when it changes: a ticked remove box clears it even if a code
// was typed, an empty field leaves it as stored, a code outside the allowed digit count or one
// that cannot be hashed is reported and returns false with hash unchanged.
bool SettingsDialog::readEditCode(QString& hash) {
    if (editCodeRemove_->isChecked()) {
        hash.clear();
        return true;
    }
    const QString typed = editCode_->text();
    if (typed.isEmpty()) {
        return true;
    }
    // The refused code is selected in its field so the next keystrokes replace it.
    if (!isValidEditCode(typed)) {
        tellUser(this, QStringLiteral("Le code d'accès au paramétrage doit compter de %1 à %2 "
                                      "chiffres.")
                           .arg(kEditCodeMinDigits)
                           .arg(kEditCodeMaxDigits));
        editCode_->setFocus();
        editCode_->selectAll();
        return false;
    }
    // hashEditCode returns no value when hashing fails; the dialog then stays open rather than
    // saving settings with no usable code.
    const std::optional<QString> stored = hashEditCode(typed);
    if (!stored) {
        tellUser(this,
                 QStringLiteral("Le code d'accès au paramétrage n'a pas pu être enregistré."));
        return false;
    }
    hash = *stored;
    return true;
}

void SettingsDialog::accept() {
    // All reading goes into this copy; settings_ is assigned only at the end, so any refusal or
    // return leaves the caller's settings as they were.
    AppSettings s = settings_;
    FieldReader reader;
    reader.integer(sleepDelay1_, QStringLiteral("Affichage de l'image de veille"), s.sleepDelay1);
    reader.integer(sleepDelay2_, QStringLiteral("Affichage de la veille Windows"), s.sleepDelay2);
    reader.integer(sleepDelay3_, QStringLiteral("Extinction de l'écran"), s.sleepDelay3);
    reader.text(recordingFolder_, QStringLiteral("Répertoire enregitrement caméra"),
                s.recordingFolder);
    reader.integer(minThreshold_, QStringLiteral("Ne pas descendre en dessous de"),
                   s.cameraMinThreshold);
    reader.integer(margin_, QStringLiteral("Taille à supprimer"), s.cameraMargin);
    reader.text(eedomusLan_, QStringLiteral("Adresse IP locale eedomus"), s.eedomusLanAddress);
    reader.text(eedomusWan_, QStringLiteral("Adresse IP distante eedomus"), s.eedomusWanAddress);
    reader.integer(eedomusWanPort_, QStringLiteral("N° port de redirection eedomus"),
                   s.eedomusWanPort);
    reader.text(apiUser_, QStringLiteral("Utilisateur API"), s.apiUser);
    // The secret is read into a local so that the stored one is only replaced under the rule
    // below.
    QString secret = s.apiSecret;
    reader.text(apiSecret_, QStringLiteral("Mot de passe API"), secret);
    for (int n = 1; n <= 2; ++n) {
        Ipx800Board& board = s.ipx800Boards[size_t(n)];
        const QString which = QStringLiteral(" de l'IPX800 ") + QString::number(n);
        reader.text(boardLan_[size_t(n)], QStringLiteral("Adresse IP locale") + which,
                    board.lanAddress);
        reader.text(boardWan_[size_t(n)], QStringLiteral("Adresse IP distante") + which,
                    board.wanAddress);
        reader.integer(boardWanPort_[size_t(n)], QStringLiteral("N° port de redirection") + which,
                       board.wanPort);
    }
    reader.text(sleepImage_, QStringLiteral("Image de veille"), s.sleepImage);
    // The field refusals are shown first; readEditCode runs only when every field was read, so at
    // most one kind of message appears per OK.
    if (!reader.report(this) || !readEditCode(s.editCodeHash)) {
        return;
    }
    s.resident = resident_->isChecked() ? 1 : 0;
    s.sleepAllowed = sleepAllowed_->isChecked() ? 1 : 0;
    // For example, with a stored unopened secret and an empty field, nothing changes; typing "abc"
    // stores "abc" and forgets the unopened one; with no unopened secret the field is taken as
    // typed, even empty.
    if (!secret.isEmpty() || s.apiSecretUnopened.isEmpty()) {
        // A typed secret replaces one that could not be opened; an empty field
        // leaves that one as it is stored.
        s.apiSecret = secret;
        if (!secret.isEmpty()) {
            s.apiSecretUnopened.clear();
        }
    }
    // The sleep picture is kept relative to the program folder, and the recording folder always
    // ends with a separator.
    s.sleepImage = relativePath(programFolder_, s.sleepImage);
    s.recordingFolder = withTrailingSeparator(s.recordingFolder);
    // The radio id is turned back into the stored flag: id 0 (LAN) gives 1, id 1 (WAN) or -1 gives
    // 0, the reverse of setMode.
    s.cameraLanMode = cameraMode() == 0 ? 1 : 0;
    s.eedomusLanMode = eedomusMode() == 0 ? 1 : 0;
    s.ipx800LanMode = ipx800Mode() == 0 ? 1 : 0;
    // The whole copy is written in one assignment, just before the dialog closes as accepted.
    settings_ = s;
    QDialog::accept();
}

}  // namespace vespin
