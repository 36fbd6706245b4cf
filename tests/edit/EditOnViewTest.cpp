#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EditTestSupport.h"
#include "edit/EditController.h"
#include "model/Plan.h"
#include "panel/PanelView.h"
#include "panel/contract/PanelEvents.h"
#include "platform/UiUtils.h"

namespace vespin {
namespace {

// Edit mode on the real panel view: the right button through the view, a
// selection by a real press, a removal through the registry, an update that comes
// for the removed object, and the way out that saves and reloads.
class EditOnViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(keys_.isValid() && dir_.isValid());
        qputenv("XDG_CONFIG_HOME", keys_.path().toLocal8Bit());
        QFile trans(dir_.filePath(QStringLiteral("Trans.Cfg")));
        ASSERT_TRUE(trans.open(QIODevice::WriteOnly));
        trans.write(R"({ "Libelle" : "Maison", "Ecran" : "0,0,800,600", "Objets" : [
  { "Libelle" : "Temp", "Nature" : 2, "Ecran" : "100,100,200,200", "APIEedomus" : 12 },
  { "Libelle" : "Heure", "Nature" : 5, "Ecran" : "400,100,500,200" } ] })");
        trans.close();
        previousAsk_ = setAskYesNoHook([](const QString&) { return true; });
    }
    void TearDown() override {
        setAskYesNoHook(previousAsk_);
        qunsetenv("XDG_CONFIG_HOME");
    }

    PlanObject* objectNamed(PanelView& view, const QString& label) {
        for (PlanObject* object : view.runtime().allObjects()) {
            if (object->label == label) {
                return object;
            }
        }
        return nullptr;
    }

    QTemporaryDir keys_;
    QTemporaryDir dir_;
    AskYesNoHook previousAsk_;
};

TEST_F(EditOnViewTest, RemovedObjectIgnoresLateUpdatesAndLeavingSavesAndReloads) {
    PanelView view(nullptr, dir_.path(), PanelView::TickSource{},
                   [](int) { QCoreApplication::processEvents(); });
    view.runtime().setNotifier([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    view.resize(800, 600);
    EditController edit(view);
    int menus = 0;
    edit.setMenuRunner([&menus](const std::vector<MenuEntry>&, QWidget*, const QPoint&) {
        ++menus;
        return 0;
    });
    view.setEditHandler(&edit);
    QSignalSpy titles(&view, &PanelView::documentTitleChanged);
    QSignalSpy loaded(&view, &PanelView::loadingFinished);
    view.initialUpdate();
    ASSERT_EQ(view.runtime().phase(), PanelRuntime::Phase::Shown);

    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(700, 500));
    EXPECT_TRUE(view.editMode());
    EXPECT_EQ(menus, 0) << "the first right press shows no menu";
    EXPECT_TRUE(view.runtime().registry().published().editMode());
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("Paramétrage en cours"));
    QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(700, 500));
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(700, 500));
    EXPECT_EQ(menus, 1);

    // A real press selects; the removal goes through the registry.
    PlanObject* temp = objectNamed(view, QStringLiteral("Temp"));
    ASSERT_NE(temp, nullptr);
    const ObjectRef ref = view.runtime().registry().refOf(*temp);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 150));
    ASSERT_EQ(view.selection().selected(), temp);
    edit.runCommand(int(EditCommand::Remove));
    EXPECT_EQ(view.selection().selected(), nullptr);
    EXPECT_EQ(view.runtime().registry().find(ref), nullptr);
    EXPECT_EQ(objectNamed(view, QStringLiteral("Temp")), nullptr);
    EXPECT_TRUE(view.runtime().registry().isRetired(*temp)) << "alive until the reload";
    const auto snapshot = view.runtime().registry().published().snapshot();
    for (const auto& published : snapshot->objects) {
        EXPECT_NE(published.ref.uid, ref.uid);
    }

    // An update on its way for the removed object changes nothing.
    QCoreApplication::postEvent(&view, new ValueEvent({ref, 42.0, QStringLiteral("42")}));
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(temp->value, noValue);

    // Leaving: saved with a backup, then reloaded from the event loop.
    const int loadsBefore = int(loaded.count());
    edit.runCommand(int(EditCommand::Quit));
    EXPECT_FALSE(view.editMode());
    EXPECT_EQ(int(loaded.count()), loadsBefore) << "not inside the command";
    EXPECT_TRUE(QTest::qWaitFor([&] { return int(loaded.count()) > loadsBefore; }, 5000));
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("Trans.ba1"))));
    const QByteArray saved = [&] {
        QFile file(dir_.filePath(QStringLiteral("Trans.Cfg")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_FALSE(saved.contains("\"Temp\""));
    EXPECT_TRUE(saved.contains("\"Heure\""));
    EXPECT_EQ(objectNamed(view, QStringLiteral("Temp")), nullptr);
    EXPECT_NE(objectNamed(view, QStringLiteral("Heure")), nullptr);
    EXPECT_NE(titles.last().at(0).toString(), QStringLiteral("Paramétrage en cours"));
    view.setEditHandler(nullptr);
}

}  // namespace
}  // namespace vespin
