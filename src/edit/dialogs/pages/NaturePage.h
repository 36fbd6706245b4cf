#pragma once

// One nature page of the object dialog. A page edits the dialog's working copy: it
// loads its controls from it when it is made and whenever asked, and writes them
// back through a FieldReader, which refuses what the configuration cannot hold.
// The font row, which several pages show, is here too. User-interface thread.

#include <QWidget>
#include <functional>

#include "edit/dialogs/ObjectDialogContext.h"

class QGridLayout;
class QLabel;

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

// The "Police" button and the summary of the object's font, on the device pages
// and on the date and time page.
class FontRow : public QObject {
    Q_OBJECT

public:
    enum class Control { Button = 1076, Summary = 1077 };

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

}  // namespace vespin
