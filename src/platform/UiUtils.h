#pragma once

// Helpers that belong on the user-interface thread.

#include <QString>
#include <functional>

class QWidget;

namespace vespin {

// Handles the calling thread's events until timeMs milliseconds have passed or the
// application is quitting; returns the milliseconds that passed. Without an
// application object it just waits.
int pumpMessagesFor(int timeMs);

// Asks a question with Yes and No buttons, No being the default; true when Yes was
// chosen. The parent may be null.
bool askYesNo(const QString& question, QWidget* parent = nullptr);

// Replaces the question box (tests, tools without a screen). An empty function
// restores the box. Returns the previous hook.
using AskYesNoHook = std::function<bool(const QString& question)>;
AskYesNoHook setAskYesNoHook(AskYesNoHook hook);

// Whether typing goes into the widget as text (a line edit, a text edit or a spin
// box that is not read-only, an editable combo box): there Backspace deletes a
// character.
bool takesTypedText(const QWidget* widget);

}  // namespace vespin
