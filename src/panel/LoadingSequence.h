#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <memory>

#include "config/AppSettings.h"
#include "config/Configuration.h"
#include "model/FontDescriptor.h"
#include "model/Plan.h"
#include "model/Rect.h"

namespace vespin {

class ObjectRenderCache;

// What the middle of the loading sequence reads: the configuration folder, the
// view's client area, where progress texts and loading problems go, how fonts are
// made and where the objects' fonts and pictures go (null: nowhere).
struct LoadingInputs {
    QString configFolder;  // ends with a separator
    Rect clientRect;
    std::function<void(const QString& text)> progress;
    NotifyFn notify;
    std::function<QFont(const FontDescriptor&)> createFont;
    ObjectRenderCache* renderCache = nullptr;
};

// What it gives the view to install: the new tree, refreshed to the client area
// (every rectangle in client pixels), the settings read, and the sleep picture to
// use (empty for the built-in one).
struct LoadedTree {
    std::unique_ptr<Plan> root;
    AppSettings settings;
    QString sleepImage;
};

// A new root "Plan de synthèse", the configuration read into it with its progress
// text, the sleep picture chosen, the progress text of the eedomus data (the
// catalogue comes with the value lists, later in the sequence), and the plan
// refresh. The view runs the stages around it (clean-up before,
// object list, value lists, camera windows and display after) on the
// user-interface thread, with the workers skipping their work meanwhile.
LoadedTree buildLoadedTree(const LoadingInputs& inputs);

}  // namespace vespin
