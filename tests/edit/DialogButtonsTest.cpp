/*
 * Runs one scenario over five dialogs, each built fresh from a case table. Cancel must exist
 * exactly when the case says so, read "Annuler" and reject. For dialogs with a field that refuses
 * a double quote, OK with that character must leave the dialog open and raise one message. OK
 * after a valid text must then accept.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>

#include "EditTestSupport.h"
#include "config/AppSettings.h"
#include "edit/dialogs/AboutDialog.h"
#include "edit/dialogs/EditCodeKeypad.h"
#include "edit/dialogs/ObjectDialog.h"
#include "edit/dialogs/PlanDialog.h"
#include "edit/dialogs/SettingsDialog.h"
#include "model/ObjectNature.h"
#include "model/Plan.h"

namespace vespin {
namespace {

using test::control;

// Every dialog ends with the same buttons: OK, and "Annuler" unless it only
// informs. OK goes through the dialog's own checks: a field that cannot be stored
// keeps the dialog open.
TEST(DialogButtonsTest, OkGoesThroughTheDialogsChecksAnnulerCloses) {
    test::MessageRecorder messages;
    Plan plan;
    AppSettings settings;
    ObjectDialogContext context;
    context.natureNames = natureDisplayNames();
    PlanObject object;
    // Each case gives a factory so every dialog starts from its own state, plus whether Cancel is
    // expected and which line edit should be fed a refused value.
    const struct {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        bool cancel;
        std::optional<ControlId> refusable;  // a field that refuses a double quote
    } cases[] = {
        {"plan", [&] { return std::make_unique<PlanDialog>(&plan, QString()); }, true,
         PlanDialog::Control::Label},
        {"settings", [&] { return std::make_unique<SettingsDialog>(settings, QString()); }, true,
         SettingsDialog::Control::ApiUser},
        {"object", [&] { return std::make_unique<ObjectDialog>(context, object); }, true,
         ObjectDialog::Control::Label},
        {"keypad", [] { return std::make_unique<EditCodeKeypad>(); }, true, std::nullopt},
        {"about", [] { return std::make_unique<AboutDialog>(); }, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        auto* cancel = dialog->findChild<QPushButton*>(controlName(DialogButton::Cancel));
        ASSERT_EQ(cancel != nullptr, c.cancel);
        if (cancel != nullptr) {
            EXPECT_EQ(cancel->text(), QStringLiteral("Annuler"));
            // -1 is neither Rejected nor Accepted, so it shows whether the click closed the dialog
            // at all.
            dialog->setResult(-1);
            cancel->click();
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        }
        auto* ok = control<QPushButton>(dialog.get(), DialogButton::Ok);
        ASSERT_NE(ok, nullptr);
        if (c.refusable) {
            // Cleared so that only the message raised by this refusal is counted.
            messages.messages.clear();
            control<QLineEdit>(dialog.get(), *c.refusable)->setText(QStringLiteral("\""));
            dialog->setResult(-1);
            ok->click();
            EXPECT_EQ(dialog->result(), -1) << "a refused field keeps the dialog open";
            EXPECT_EQ(messages.messages.size(), 1);
            control<QLineEdit>(dialog.get(), *c.refusable)->setText(QStringLiteral("ok"));
        }
        // The same dialog, already rejected through Cancel, is accepted here, since result
        // reflects the latest close.
        ok->click();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
}

}  // namespace
}  // namespace vespin
