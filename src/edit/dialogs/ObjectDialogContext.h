#pragma once

// What the object dialog needs to know of the panel, as plain data: the nature
// names, the peripheral catalogue, the plan whose children the plan-access page
// lists, the folder picture paths are kept relative to, and the font dialog.

#include <QString>
#include <QStringList>
#include <vector>

#include "edit/dialogs/FontDialog.h"

namespace vespin {

class Plan;

struct CatalogueEntry {
    int id = 0;
    QString name;
};

struct ObjectDialogContext {
    QStringList natureNames;
    std::vector<CatalogueEntry> catalogue;
    const Plan* currentPlan = nullptr;
    QString programFolder;
    FontDialogRunner fontRunner = runFontDialog;
};

}  // namespace vespin
