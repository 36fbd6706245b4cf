#pragma once

// The one seam between the panel view and edit mode. The view hands edit mode the
// right button (and the long press on an empty place) and, while edit mode is on,
// the left-button events its input handler has checked and captured; edit mode
// reaches the view through EditSeam, which the view implements. User-interface
// thread only.

#include <QString>
#include <QStringList>
#include <functional>

#include "panel/EditFilter.h"
#include "panel/PanelHost.h"

class QWidget;

namespace vespin {

class EditHandler {
public:
    virtual ~EditHandler() = default;

    // The right button went down at (x, y), or a press was held still on a place
    // where no object lies. View coordinates.
    virtual void rightPress(int x, int y) = 0;

    // Edit mode only: the left button, once the input handler has taken the press
    // (screen awake, no popup, inside the client area, pointer captured).
    virtual void press(int x, int y) = 0;
    // Pointer moves while the capture is held.
    virtual void move(int x, int y) = 0;
    virtual void release(int x, int y) = 0;
    virtual void doubleClick(int x, int y) = 0;
};

class EditSeam : public PanelHost {
public:
    // The root of the tree, the settings the dialogs edit, the folder of the
    // configuration files (picture paths are kept relative to it).
    virtual Plan* rootPlan() = 0;
    // The plan shown.
    virtual Plan* currentPlan() const = 0;
    virtual AppSettings& editableSettings() = 0;
    virtual QString configurationFolder() const = 0;
    virtual QStringList objectNatureNames() const = 0;
    // The widget the menus and dialogs open over.
    virtual QWidget* dialogParent() = 0;
    // The object of the current plan under the point as the input picks it (in edit
    // mode, through the selection filters of the view state), or null.
    virtual PlanObject* hitTest(int x, int y) = 0;

    // Edit mode on or off, for the view and for the workers.
    virtual void setEditMode(bool editMode) = 0;
    // Which kinds of objects edit mode picks and outlines.
    virtual void setEditFilter(const EditFilter& filter) = 0;
    virtual void showPlan(Plan* plan) = 0;
    // Takes an object of the current load out of its plan and of every list; it
    // stays alive until the next load. For any object, what the renderer kept to
    // draw it goes; nothing else happens to an object the load did not make.
    virtual void retire(PlanObject& object) = 0;
    // The settings or the objects changed (a dialog closed with OK): the workers
    // read them from their next pass, which begins at once, without waiting for the
    // reload that ends edit mode.
    virtual void publishEdits() = 0;
    virtual void recordActivity() = 0;
    // The main window's title.
    virtual void showDocumentTitle(const QString& title) = 0;
    // Runs the loading sequence from the event loop (not inside the caller's own
    // loop, a menu's say), shows the cameras of the shown plan, sets the base
    // title, then calls done.
    virtual void postReload(std::function<void()> done) = 0;
    // The program has been asked to stop: a save under way asks nothing more and
    // installs nothing more, and its messages go to stderr.
    virtual bool stopRequested() const = 0;
};

}  // namespace vespin
