#pragma once

// Pieces shared by the edit dialogs and their pages: the object names that carry
// the control numbers, the OK and cancel buttons, the checks every field goes
// through before a dialog takes its values, and the message that tells the user
// why a dialog stays open. User-interface thread.

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>

class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace vespin {

// The number of a control. Each dialog and page names its controls in an enum of
// its own (ObjectDialog::Control and the like); a value of any of these enums
// stands for a control, a bare number does not.
class ControlId {
public:
    // Implicit, so that a dialog's enum value goes wherever a control is asked for.
    template <typename Enum>
        requires std::is_enum_v<Enum>
    constexpr ControlId(Enum id) : value_(static_cast<int>(id)) {}

    constexpr int value() const { return value_; }
    friend constexpr bool operator==(ControlId, ControlId) = default;

private:
    int value_;
};

// The buttons that close every dialog.
enum class DialogButton { Ok = 1, Cancel = 2 };

// The object name of a control ("ctl1053"); a radio button of a group whose first
// button is firstId takes "ctl1011_2" for its third button.
QString controlName(ControlId id);
QString radioName(ControlId firstId, int index);

// The row of buttons a dialog ends with: OK (the default button), and "Annuler"
// unless the dialog only informs. OK calls the dialog's accept(), which a dialog
// may override to check its fields first; "Annuler" calls reject().
enum class DialogButtons { Ok, OkCancel };
QDialogButtonBox* makeDialogButtons(QDialog* dialog, DialogButtons buttons);

// Tells the user why a dialog stays open (a warning box by default). The hook
// replaces the box (tests); an empty one restores it. Returns the previous hook.
using DialogMessageHook = std::function<void(const QString& text)>;
DialogMessageHook setDialogMessageHook(DialogMessageHook hook);
void tellUser(QWidget* parent, const QString& text);

// Reads the fields of a dialog in order and remembers the first refusal, so that
// the dialog tells one clear message and keeps its values as they were.
class FieldReader {
public:
    // The text of the field into target; refused (target unchanged) when it holds a
    // double quote, which the configuration files cannot hold.
    void text(const QLineEdit* field, const QString& name, QString& target);
    // The integer in the field (spaces around it allowed) into target; refused
    // (target unchanged) when the field holds anything else, an empty field too.
    void integer(const QLineEdit* field, const QString& name, int& target);

    bool ok() const { return !error_.has_value(); }
    const QString& error() const { return *error_; }
    // Tells the user the first refusal and puts the focus on its field; false when
    // there was one.
    bool report(QWidget* parent) const;

private:
    void refuse(const QLineEdit* field, const QString& text);
    std::optional<QString> error_;
    QLineEdit* field_ = nullptr;
};

// The integer a text holds, when it holds one and only one.
std::optional<int> parseInteger(const QString& text);

// Small builders for the dialogs made in code. A text row's caption goes in the
// first column of the grid, its field in the second.
QLineEdit* addTextRow(QGridLayout* grid, int row, ControlId id, const QString& label,
                      QWidget* parent);
QLineEdit* addTextRow(QGridLayout* grid, int row, const QString& objectName, const QString& label,
                      QWidget* parent);
QCheckBox* addCheck(ControlId id, const QString& text, QWidget* parent);
// A line edit with a "..." button that picks a file (or a folder).
enum class BrowseKind { File, Folder };
QWidget* makeBrowseField(ControlId id, BrowseKind kind, QLineEdit** edit, QWidget* parent);

// The example public address of the labels (a documentation address).
constexpr const char* kExamplePublicAddress = "203.0.113.10";

}  // namespace vespin
