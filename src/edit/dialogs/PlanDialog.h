#pragma once

// The dialog "Modification d'un plan": the label and background picture of one
// plan, written into it only on OK (the picture path kept relative to the program
// folder). User-interface thread.

#include <QDialog>

class QLineEdit;

namespace vespin {

class Plan;

class PlanDialog : public QDialog {
    Q_OBJECT

public:
    enum class Control { Label = 1000, Picture = 1015 };

    // plan may be null: the dialog then edits nothing but its own copy.
    PlanDialog(Plan* plan, const QString& programFolder, QWidget* parent = nullptr);

    void accept() override;

private:
    Plan* plan_;
    QString programFolder_;
    QLineEdit* label_;
    QLineEdit* image_;
};

}  // namespace vespin
