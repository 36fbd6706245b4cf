/*
 * Implements the helpers shared by the edit dialogs: object names built from control numbers, the
 * closing button row, the message hook, and FieldReader, which checks line edits one by one and
 * keeps only the first refusal together with its field. The builders create widgets parented to
 * the given widget and place them in the caller's layout. tellUser sends its text to the hook when
 * one is set, and otherwise to a warning box.
 */
#include "edit/dialogs/DialogSupport.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace vespin {

namespace {

// A function-local static, built on first use, so the hook exists whenever setDialogMessageHook or
// tellUser first runs; there is one for the whole program.
DialogMessageHook& messageHook() {
    static DialogMessageHook hook;
    return hook;
}

}  // namespace

QString controlName(ControlId id) {
    return QStringLiteral("ctl") + QString::number(id.value());
}

QString radioName(ControlId firstId, int index) {
    // Index 0 gives the plain name and the others add a suffix: firstId 1011 with index 2 gives
    // "ctl1011_2".
    return index == 0 ? controlName(firstId) : controlName(firstId) + u'_' + QString::number(index);
}

QDialogButtonBox* makeDialogButtons(QDialog* dialog, DialogButtons buttons) {
    const bool cancel = buttons == DialogButtons::OkCancel;
    auto* box = new QDialogButtonBox(
        cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, dialog);
    // OK is in both button sets, so button() finds it here.
    box->button(QDialogButtonBox::Ok)->setObjectName(controlName(DialogButton::Ok));
    // accept() is virtual, so a dialog that overrides it, as ObjectDialog does, checks its fields
    // before closing.
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    if (cancel) {
        QPushButton* button = box->button(QDialogButtonBox::Cancel);
        button->setObjectName(controlName(DialogButton::Cancel));
        button->setText(QStringLiteral("Annuler"));
        QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }
    return box;
}

DialogMessageHook setDialogMessageHook(DialogMessageHook hook) {
    // The old hook is moved out before the new one is stored and handed back, so a caller can put
    // it back later; an empty hook makes tellUser fall back to the box.
    DialogMessageHook previous = std::move(messageHook());
    messageHook() = std::move(hook);
    return previous;
}

void tellUser(QWidget* parent, const QString& text) {
    if (messageHook()) {
        messageHook()(text);
        return;
    }
    QMessageBox::warning(parent, QStringLiteral("Vespin"), text);
}

std::optional<int> parseInteger(const QString& text) {
    bool ok = false;
    // Base 10 after trimming; toInt fails on an empty text, on stray characters and on values
    // beyond int, so " 42 " gives 42 while "" and "12a" give nothing.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

void FieldReader::text(const QLineEdit* field, const QString& name, QString& target) {
    const QString value = field->text();
    // The refusal leaves target as it was.
    if (value.contains(QLatin1Char('"'))) {
        refuse(field,
               QStringLiteral("Le champ « %1 » ne peut pas contenir de guillemet (\").").arg(name));
        return;
    }
    target = value;
}

void FieldReader::integer(const QLineEdit* field, const QString& name, int& target) {
    const std::optional<int> value = parseInteger(field->text());
    if (!value) {
        refuse(field, QStringLiteral("Le champ « %1 » doit contenir un nombre entier.").arg(name));
        return;
    }
    target = *value;
}

void FieldReader::refuse(const QLineEdit* field, const QString& text) {
    // Only the first refusal is kept; later fields that read still reach their targets, but their
    // own refusals are dropped, so the message names the first bad field in reading order.
    if (error_) {
        return;
    }
    error_ = text;
    // The field is kept only so that report can give it the focus and select its text, which needs
    // a non-const pointer.
    field_ = const_cast<QLineEdit*>(field);
}

bool FieldReader::report(QWidget* parent) const {
    if (!error_) {
        return true;
    }
    tellUser(parent, *error_);
    // A refusal that came with a null field is reported without moving the focus.
    if (field_ != nullptr) {
        field_->setFocus();
        field_->selectAll();
    }
    return false;
}

QLineEdit* addTextRow(QGridLayout* grid, int row, ControlId id, const QString& label,
                      QWidget* parent) {
    return addTextRow(grid, row, controlName(id), label, parent);
}

QLineEdit* addTextRow(QGridLayout* grid, int row, const QString& objectName, const QString& label,
                      QWidget* parent) {
    auto* caption = new QLabel(label, parent);
    caption->setWordWrap(true);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // The buddy lets the caption's shortcut move the focus to the field.
    caption->setBuddy(edit);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QCheckBox* addCheck(ControlId id, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(controlName(id));
    return box;
}

QWidget* makeBrowseField(ControlId id, BrowseKind kind, QLineEdit** edit, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    // Zero margins keep the field aligned with the plain fields in the other rows.
    row->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(holder);
    field->setObjectName(controlName(id));
    auto* browse = new QPushButton(QStringLiteral("..."), holder);
    browse->setObjectName(controlName(id) + QStringLiteral("_browse"));
    // Not auto-default, so the browse button does not become the default button when it has the
    // focus, and Enter keeps going to OK.
    browse->setAutoDefault(false);
    row->addWidget(field, 1);
    row->addWidget(browse);
    // The holder is the connection's context, so the connection ends with it; the picker opens on
    // the field's current text, and a cancelled picker returns an empty string, which leaves the
    // field unchanged.
    QObject::connect(browse, &QPushButton::clicked, holder, [field, kind, holder] {
        const QString start = field->text();
        const QString picked =
            kind == BrowseKind::Folder
                ? QFileDialog::getExistingDirectory(holder, QString(), start)
                : QFileDialog::getOpenFileName(
                      holder, QString(), start,
                      QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif);;Tous (*)"));
        if (!picked.isEmpty()) {
            field->setText(picked);
        }
    });
    *edit = field;
    // The holder goes into the caller's layout; the field itself reaches the caller through edit,
    // which must point to a variable.
    return holder;
}

}  // namespace vespin
