#pragma once

// One nature page of the object dialog. A page edits the dialog's working copy: it
// loads its controls from it when it is made and whenever asked, and writes them
// back through a FieldReader, which refuses what the configuration cannot hold.
// The parts shared by several pages (the five gesture rows, the display flags,
// the font button, the three together) are here too. User-interface thread.

#include <QWidget>
#include <array>
#include <functional>

#include "edit/dialogs/ObjectDialogContext.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace vespin {

class FieldReader;
class PlanObject;

class NaturePage : public QWidget {
    Q_OBJECT

public:
    // resourceId names the page ("page104").
    NaturePage(PlanObject& copy, const ObjectDialogContext& context, int resourceId,
               QWidget* parent);

    virtual void loadControls() = 0;
    // Writes the controls into the working copy; stops at nothing, the reader keeps
    // the first refusal.
    virtual void saveControls(FieldReader& reader) = 0;

protected:
    PlanObject& copy_;
    const ObjectDialogContext& context_;
};

// Five rows of an edit field and a radio group of five buttons, one row per
// gesture slot (press, up, down, left, right).
class GestureRows {
public:
    static constexpr std::array<int, 5> kFieldIds = {1004, 1005, 1006, 1008, 1009};
    static constexpr std::array<int, 5> kFirstRadioIds = {1011, 1018, 1021, 1024, 1027};

    // captions: one per row; choices: the five radio texts, values 0 to 4.
    GestureRows(QGridLayout* grid, int firstRow, const std::array<QString, 5>& captions,
                const std::array<QString, 5>& choices, QWidget* parent);

    QLineEdit* field(int slot) const { return fields_[size_t(slot)]; }
    // The value of the chosen button; -1 when none is (the stored value had none).
    int choice(int slot) const;
    void setChoice(int slot, int value);

private:
    std::array<QLineEdit*, 5> fields_{};
    std::array<QButtonGroup*, 5> groups_{};
};

// "Afficher l'icone :", "Afficher le titre :", "Afficher la valeur :", the "Police"
// button and the font summary of the eedomus and IPX800 pages (and the last two
// alone on the date and time page).
class FontRow : public QObject {
    Q_OBJECT

public:
    FontRow(QGridLayout* grid, int row, NaturePage* page, PlanObject& copy,
            const ObjectDialogContext& context);
    void showSummary();

    // Before the font dialog opens, the page writes its controls into the copy;
    // after it closed with OK, the page loads them again.
    std::function<void()> beforeChoice;
    std::function<void()> afterChoice;

private:
    void choose();

    NaturePage* page_;
    PlanObject& copy_;
    const ObjectDialogContext& context_;
    QLabel* summary_;
};

// The three display flags on one row: "Afficher l'icone :", "Afficher le titre :",
// "Afficher la valeur :".
class DisplayFlags {
public:
    DisplayFlags(QGridLayout* grid, int row, QWidget* parent);
    void load(const PlanObject& copy);
    void save(PlanObject& copy) const;

private:
    QCheckBox* icon_;
    QCheckBox* title_;
    QCheckBox* value_;
};

// The rows the eedomus and IPX800 pages share under their first row: the gesture
// rows (rows 1 to 5), the display flags (row 6) and the font (row 7). The page fills
// and reads the gesture fields, which hold something else on each page; the choices,
// the flags and the font go between the controls and the copy here. The font button
// has the page write its controls first and load them again after a choice.
class DeviceRows {
public:
    DeviceRows(QGridLayout* grid, NaturePage* page, PlanObject& copy,
               const ObjectDialogContext& context, const std::array<QString, 5>& captions,
               const std::array<QString, 5>& choices);

    QLineEdit* field(int slot) const { return gestures_.field(slot); }
    // The gesture choices, the flags and the font summary from the copy.
    void load();
    // The gesture choices (a slot without one keeps its value) and the flags into the
    // copy.
    void save();

private:
    PlanObject& copy_;
    GestureRows gestures_;
    DisplayFlags flags_;
    FontRow* font_;
};

}  // namespace vespin
