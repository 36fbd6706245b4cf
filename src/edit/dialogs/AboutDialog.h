#pragma once

#include <QDialog>

namespace vespin {

// The about box: the program's icon, name and version, and an OK button.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace vespin
