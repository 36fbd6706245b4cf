/*
 * Builds the code keypad, whose hidden, read-only field is filled only by its digit keys. Each key
 * calls press, which appends its digit while the field holds fewer than kEditCodeMaxDigits
 * characters. The clear key empties the field, and code() reads it once the dialog has closed.
 */
#include "edit/dialogs/EditCodeKeypad.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "edit/EditCode.h"
#include "edit/dialogs/DialogSupport.h"

namespace vespin {

EditCodeKeypad::EditCodeKeypad(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Code de paramétrage"));
    setObjectName(QStringLiteral("keypad"));
    auto* caption = new QLabel(QStringLiteral("Code d'accès au paramétrage :"), this);
    display_ = new QLineEdit(this);
    display_->setObjectName(QStringLiteral("code"));
    // Read-only, so a physical keyboard cannot type into it; the digits come only through press.
    display_->setEchoMode(QLineEdit::Password);
    display_->setReadOnly(true);
    display_->setMaxLength(kEditCodeMaxDigits);

    // Big keys for a finger: a phone layout, the clearing key beside 0.
    auto* keys = new QGridLayout;
    const auto makeKey = [this](const QString& text, const QString& name) {
        auto* key = new QPushButton(text, this);
        key->setObjectName(name);
        key->setAutoDefault(false);
        key->setMinimumSize(72, 56);
        QFont font = key->font();
        // Integer scaling by 3/2: a 10-point font becomes 15, an 11-point one 16.
        font.setPointSize(font.pointSize() * 3 / 2);
        key->setFont(font);
        return key;
    };
    for (int digit = 0; digit <= 9; ++digit) {
        QPushButton* key = makeKey(QString::number(digit), QStringLiteral("key%1").arg(digit));
        // The digit is captured by value, so each key reports its own number.
        connect(key, &QPushButton::clicked, this, [this, digit] { press(digit); });
        if (digit == 0) {
            keys->addWidget(key, 3, 1);
        } else {
            // Digits 1 to 9 fill three rows of three, as on a phone: 5 goes to row 1, column 1 and
            // 7 to row 2, column 0; 0 takes the middle of the fourth row.
            keys->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
        }
    }
    QPushButton* clear = makeKey(QStringLiteral("Effacer"), QStringLiteral("keyClear"));
    // The clear key goes straight to the field's clear slot, with no limit to check.
    connect(clear, &QPushButton::clicked, display_, &QLineEdit::clear);
    keys->addWidget(clear, 3, 2);

    QDialogButtonBox* buttons = makeDialogButtons(this, DialogButtons::OkCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(display_);
    layout->addLayout(keys);
    layout->addWidget(buttons);
}

QString EditCodeKeypad::code() const {
    return display_->text();
}

void EditCodeKeypad::press(int digit) {
    // The length is checked before appending, so presses past the limit are ignored.
    if (display_->text().size() < kEditCodeMaxDigits) {
        display_->setText(display_->text() + QString::number(digit));
    }
}

}  // namespace vespin
