/*
 * Builds the about box: an icon label beside the name and version labels, above a row holding only
 * OK; every widget is parented to the dialog.
 */
#include "edit/dialogs/AboutDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "edit/dialogs/DialogSupport.h"

namespace vespin {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("À propos de Vespin"));
    setObjectName(QStringLiteral("dialog100"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    // The main window's icon, else the application's.
    QIcon appIcon = parent != nullptr ? parent->window()->windowIcon() : QIcon();
    if (appIcon.isNull()) {
        appIcon = QApplication::windowIcon();
    }
    // With no icon from either source, the label stays empty.
    if (!appIcon.isNull()) {
        icon->setPixmap(appIcon.pixmap(48, 48));
    }
    auto* name = new QLabel(QStringLiteral("Vespin"), this);
    name->setObjectName(QStringLiteral("name"));
    // An empty application version leaves the version label blank rather than showing "Version "
    // alone.
    const QString versionText = QCoreApplication::applicationVersion();
    auto* version = new QLabel(
        versionText.isEmpty() ? QString() : QStringLiteral("Version ") + versionText, this);
    version->setObjectName(QStringLiteral("version"));
    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    // Stretch factor 1 gives the spare width to the texts and keeps the icon at its own size.
    row->addLayout(texts, 1);
    QDialogButtonBox* buttons = makeDialogButtons(this, DialogButtons::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

}  // namespace vespin
