/*
 * Builds the camera page with id 106 as a grid of address, port, user and password rows and a
 * continuous-recording box with its note, loaded from copy_ at construction. saveControls reads
 * the texts and port numbers through the caller's FieldReader straight into copy_, applies the
 * password rule and writes the recording flag as 1 or 0.
 */
#include "edit/dialogs/pages/CameraPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "edit/dialogs/DialogSupport.h"
#include "model/PlanObject.h"

namespace vespin {

CameraPage::CameraPage(PlanObject& copy, const ObjectDialogContext& context, QWidget* parent)
    : NaturePage(copy, context, 106, parent) {
    auto* grid = new QGridLayout(this);
    lanHost_ = addTextRow(grid, 0, Control::LanHost,
                          QStringLiteral("Adresse IP locale (ex : 192.168.1.126) :"), this);
    lanPort_ = addTextRow(grid, 1, Control::LanPort, QStringLiteral("N° port :"), this);
    wanHost_ =
        addTextRow(grid, 2, Control::WanHost,
                   QStringLiteral("Adresse IP si distante sans le port de redirection (ex : ") +
                       QLatin1String(kExamplePublicAddress) + QStringLiteral(") :"),
                   this);
    wanPort_ =
        addTextRow(grid, 3, Control::WanPort, QStringLiteral("N° port de redirection :"), this);
    user_ = addTextRow(grid, 4, Control::User, QStringLiteral("Utilisateur :"), this);
    password_ = addTextRow(grid, 5, Control::Password, QStringLiteral("Mot de passe :"), this);
    // The password field is masked and is filled with the stored password text.
    password_->setEchoMode(QLineEdit::Password);
    recording_ = addCheck(Control::Recording, QStringLiteral("Enregistrement en continue :"), this);
    // Right-to-left direction puts the box after its caption text, matching the label-then-control
    // rows above.
    recording_->setLayoutDirection(Qt::RightToLeft);
    auto* note = new QLabel(
        QStringLiteral("Seulement si le répertoire d'enregistrement est renseigné"), this);
    note->setObjectName(controlName(Control::RecordingNote));
    grid->addWidget(recording_, 6, 0);
    grid->addWidget(note, 6, 1);
    loadControls();
}

void CameraPage::loadControls() {
    lanHost_->setText(copy_.cameraLanHost);
    lanPort_->setText(QString::number(copy_.cameraLanPort));
    wanHost_->setText(copy_.cameraWanHost);
    wanPort_->setText(QString::number(copy_.cameraWanPort));
    user_->setText(copy_.cameraUser);
    password_->setText(copy_.cameraPassword);
    // Only an unopened password gets the "(inchangé)" hint; otherwise the hint is cleared.
    password_->setPlaceholderText(
        copy_.cameraPasswordUnopened.isEmpty() ? QString() : QStringLiteral("(inchangé)"));
    recording_->setChecked(copy_.continuousRecording != 0);
}

void CameraPage::saveControls(FieldReader& reader) {
    reader.text(lanHost_, QStringLiteral("Adresse IP locale"), copy_.cameraLanHost);
    reader.integer(lanPort_, QStringLiteral("N° port"), copy_.cameraLanPort);
    reader.text(wanHost_, QStringLiteral("Adresse IP si distante"), copy_.cameraWanHost);
    reader.integer(wanPort_, QStringLiteral("N° port de redirection"), copy_.cameraWanPort);
    reader.text(user_, QStringLiteral("Utilisateur"), copy_.cameraUser);
    // Read into a local so the stored password changes only under the rule below.
    QString password = copy_.cameraPassword;
    reader.text(password_, QStringLiteral("Mot de passe"), password);
    // For example, with an unopened password stored, an empty field keeps it and typing "x" stores
    // "x" and forgets the unopened one; without one, the field is stored as typed, even empty.
    if (!password.isEmpty() || copy_.cameraPasswordUnopened.isEmpty()) {
        // A typed password replaces one that could not be opened.
        copy_.cameraPassword = password;
        if (!password.isEmpty()) {
            copy_.cameraPasswordUnopened.clear();
        }
    }
    // The check box maps to 1 or 0 in copy_.
    copy_.continuousRecording = recording_->isChecked() ? 1 : 0;
}

}  // namespace vespin
