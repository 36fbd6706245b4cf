#pragma once

// Closes the program's menus, dialogs and message boxes as if the user had
// cancelled each one (a dialog is rejected, a menu closed), so that the event loops
// they run give control back to their callers. Once armed, it also cancels every
// such window that opens later, as soon as it shows. The window it keeps (the main
// frame) is never touched. User-interface thread.

#include <QObject>
#include <QPointer>

class QWidget;

namespace vespin {

class OpenWindowCanceller : public QObject {
public:
    explicit OpenWindowCanceller(QObject* parent = nullptr);
    ~OpenWindowCanceller() override;

    // Cancels what is open now and, from now on, whatever opens. keep may be null.
    void arm(const QWidget* keep);
    bool armed() const { return armed_; }

    // Cancels every open menu, dialog and message box but keep, topmost first;
    // returns how many.
    static int cancelOpenWindows(const QWidget* keep = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool armed_ = false;
    QPointer<const QWidget> keep_;
};

}  // namespace vespin
