#pragma once

// The on-screen keypad that asks for the edit-mode code on a touch screen: ten
// digit keys, a key that clears, OK and cancel; the digits typed are not shown.
// User-interface thread.

#include <QDialog>

class QLineEdit;

namespace vespin {

class EditCodeKeypad : public QDialog {
    Q_OBJECT

public:
    explicit EditCodeKeypad(QWidget* parent = nullptr);

    QString code() const;

private:
    void press(int digit);

    QLineEdit* display_;
};

}  // namespace vespin
