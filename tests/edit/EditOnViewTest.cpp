/*
 * Drives edit mode on a real PanelView over a plan file written to a temporary folder. Right
 * presses enter edit mode and open the menu, left clicks select, and EditController commands
 * remove, modify and quit. The fixture points XDG_CONFIG_HOME at a second temporary folder and
 * swaps the yes/no hook for one that always answers yes; TearDown restores both. The tests check
 * the registry, the published snapshot, the render cache, the drawn pixels and the saved file.
 * They wait on loadingFinished because leaving edit mode schedules the reload on the event loop
 * rather than running it inside the command.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EditTestSupport.h"
#include "PanelViewProbe.h"
#include "edit/EditController.h"
#include "edit/dialogs/ObjectDialog.h"
#include "edit/dialogs/pages/NaturePage.h"
#include "edit/dialogs/pages/PicturePage.h"
#include "model/Plan.h"
#include "panel/ObjectRenderCache.h"
#include "panel/PanelRuntime.h"
#include "panel/PanelView.h"
#include "panel/PlanRenderer.h"
#include "panel/contract/PanelEvents.h"
#include "platform/UiUtils.h"

namespace vespin {
namespace {

// Edit mode on the real panel view: the right button through the view, a
// selection by a real press, a removal through the registry, an update that comes
// for the removed object, and the way out that saves and reloads.
class EditOnViewTest : public ::testing::Test {
protected:
    // Both temporary folders must exist before anything is written. XDG_CONFIG_HOME is pointed at
    // keys_, so whatever the run reads or writes through the XDG configuration location stays in
    // that folder.
    void SetUp() override {
        ASSERT_TRUE(keys_.isValid() && dir_.isValid());
        qputenv("XDG_CONFIG_HOME", keys_.path().toLocal8Bit());
        QFile trans(dir_.filePath(QStringLiteral("Trans.Cfg")));
        ASSERT_TRUE(trans.open(QIODevice::WriteOnly));
        // The clicks later aimed at (150,150) select Temp, while those at (700,500) fall on
        // neither object's rectangle.
        trans.write(R"({ "Libelle" : "Maison", "Ecran" : "0,0,800,600", "Objets" : [
  { "Libelle" : "Temp", "Nature" : 2, "Ecran" : "100,100,200,200", "APIEedomus" : 12 },
  { "Libelle" : "Heure", "Nature" : 5, "Ecran" : "400,100,500,200" } ] })");
        trans.close();
        // Any yes/no question raised during a test is answered yes without a box being shown. The
        // hook in place before is kept so that TearDown can put it back.
        previousAsk_ = setAskYesNoHook([](const QString&) { return true; });
    }
    void TearDown() override {
        // Restores the hook and the environment so that later tests in the same process see
        // neither.
        setAskYesNoHook(previousAsk_);
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Walks the runtime's object list and returns the first object with this label, or nullptr.
    // After a removal or a reload, this is how the tests tell whether an object is still among the
    // panel's objects.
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
    // No tick source is given. The callback taking an int only pumps pending events and ignores
    // the number, so whatever the view hands to it proceeds on the test's own event loop.
    PanelView view(nullptr, dir_.path(), PanelView::TickSource{},
                   [](int) { QCoreApplication::processEvents(); });
    // Any message the runtime would tell the user becomes a test failure carrying its text.
    view.runtime().setNotifier([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    view.resize(800, 600);
    EditController edit(view);
    int menus = 0;
    // Counts the menus edit mode asks to show and returns 0 instead of running a popup, so the
    // test can tell which right press produced a menu.
    edit.setMenuRunner([&menus](const std::vector<MenuEntry>&, QWidget*, const QPoint&) {
        ++menus;
        return 0;
    });
    view.setEditHandler(&edit);
    // Both spies start recording before initialUpdate, so start-up titles and loads are counted
    // too. For loaded, only the difference across Quit matters.
    QSignalSpy titles(&view, &PanelView::documentTitleChanged);
    QSignalSpy loaded(&view, &PanelView::loadingFinished);
    view.initialUpdate();
    ASSERT_EQ(view.runtime().phase(), PanelRuntime::Phase::Shown);

    // The first right press, on empty space, only switches edit mode on. The mode, the published
    // state and the title all change, while the menu counter stays at 0.
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(700, 500));
    EXPECT_TRUE(view.editMode());
    EXPECT_EQ(menus, 0) << "the first right press shows no menu";
    EXPECT_TRUE(view.runtime().registry().published().editMode());
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("Paramétrage en cours"));
    QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(700, 500));
    // Once edit mode is on, a right press after the release opens the menu, raising the counter to
    // 1.
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(700, 500));
    EXPECT_EQ(menus, 1);

    // A real press selects; the removal goes through the registry.
    PlanObject* temp = objectNamed(view, QStringLiteral("Temp"));
    ASSERT_NE(temp, nullptr);
    // The ref is taken while the registry still knows Temp, since find returns nullptr for it
    // afterwards. Its uid is what the snapshot check compares.
    const ObjectRef ref = view.runtime().registry().refOf(*temp);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(150, 150));
    ASSERT_EQ(view.selection().selected(), temp);
    // Removal clears the selection and drops the object from both the registry lookup and the
    // runtime's list. The object is only retired, so the temp pointer stays readable for the
    // checks below.
    edit.runCommand(int(EditCommand::Remove));
    EXPECT_EQ(view.selection().selected(), nullptr);
    EXPECT_EQ(view.runtime().registry().find(ref), nullptr);
    EXPECT_EQ(objectNamed(view, QStringLiteral("Temp")), nullptr);
    EXPECT_TRUE(view.runtime().registry().isRetired(*temp)) << "alive until the reload";
    // The published snapshot must no longer carry any entry with Temp's uid.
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
    // Quit leaves edit mode at once but only schedules the reload, so loadingFinished has not
    // fired when runCommand returns.
    edit.runCommand(int(EditCommand::Quit));
    EXPECT_FALSE(view.editMode());
    EXPECT_EQ(int(loaded.count()), loadsBefore) << "not inside the command";
    // qWaitFor runs the event loop for up to 5000 ms until a new load is recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return int(loaded.count()) > loadsBefore; }, 5000));
    // The save leaves a Trans.ba1 backup beside the rewritten Trans.Cfg.
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("Trans.ba1"))));
    // A file that cannot be opened yields an empty array, so the check for "Heure" fails instead
    // of reading nothing silently.
    const QByteArray saved = [&] {
        QFile file(dir_.filePath(QStringLiteral("Trans.Cfg")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_FALSE(saved.contains("\"Temp\""));
    EXPECT_TRUE(saved.contains("\"Heure\""));
    EXPECT_EQ(objectNamed(view, QStringLiteral("Temp")), nullptr);
    EXPECT_NE(objectNamed(view, QStringLiteral("Heure")), nullptr);
    EXPECT_NE(titles.last().at(0).toString(), QStringLiteral("Paramétrage en cours"));
    // edit is declared after view and so is destroyed first. Clearing the handler keeps the view
    // from holding a pointer to a destroyed controller.
    view.setEditHandler(nullptr);
}

// What the renderer keeps to draw the objects (their fonts and pictures, by uid)
// follows the objects on the real view: an accepted edit draws the new picture, a
// removed object's entry goes, and a reload starts afresh instead of adding to it.
TEST_F(EditOnViewTest, DrawnFontsAndPicturesFollowEditsRemovalsAndReloads) {
    // Two 8x8 solid pictures, one red and one blue, are saved into the plan folder. The colour
    // sampled inside the photo then shows which file is drawn.
    for (const auto& [name, color] :
         {std::pair{"rouge.png", QColor(Qt::red)}, std::pair{"bleu.png", QColor(Qt::blue)}}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(dir_.filePath(QLatin1String(name))));
    }
    QFile trans(dir_.filePath(QStringLiteral("Trans.Cfg")));
    ASSERT_TRUE(trans.open(QIODevice::WriteOnly));
    // Rewrites the file SetUp made with a photo showing rouge.png and a clock with its own Police
    // string. This gives the cache one picture entry and one font entry.
    trans.write(R"({ "Libelle" : "Maison", "Ecran" : "0,0,800,600", "Objets" : [
  { "Libelle" : "Photo", "Nature" : 6, "Ecran" : "100,300,200,400", "Image" : "rouge.png" },
  { "Libelle" : "Heure", "Nature" : 5, "Ecran" : "400,100,500,200",
    "Police" : "DejaVu Sans; -16; 0; 0; 0; 400; 0; 0; 0; 0; 3; 2; 1; 34; 255; 0; 0" } ] })");
    trans.close();

    PanelView view(nullptr, dir_.path(), PanelView::TickSource{},
                   [](int) { QCoreApplication::processEvents(); });
    view.runtime().setNotifier([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    view.resize(800, 600);
    EditController edit(view);
    edit.setMenuRunner([](const std::vector<MenuEntry>&, QWidget*, const QPoint&) { return 0; });
    QString pictureTyped;
    // Rejects every dialog that is not an ObjectDialog, and any dialog while pictureTyped is
    // empty. Otherwise it types the text into the shown page's picture field, accepts, and returns
    // the dialog's result as a shown dialog would.
    edit.setDialogRunner([&pictureTyped](QDialog& dialog) {
        auto* objectDialog = dynamic_cast<ObjectDialog*>(&dialog);
        if (objectDialog == nullptr || pictureTyped.isEmpty()) {
            dialog.reject();
            return dialog.result();
        }
        test::control<QLineEdit>(objectDialog->shownPage(), PicturePage::Control::Picture)
            ->setText(pictureTyped);
        dialog.accept();
        return dialog.result();
    });
    view.setEditHandler(&edit);
    QSignalSpy loaded(&view, &PanelView::loadingFinished);
    view.initialUpdate();
    ASSERT_EQ(view.runtime().phase(), PanelRuntime::Phase::Shown);

    // Held by reference for the whole test, so the size checks after each reload read the same
    // cache the view keeps drawing from.
    const ObjectRenderCache& cache = PanelViewProbe(view).renderer().objectCache();
    const QPoint inPhoto(150, 350);
    // Grabs what the view paints and reads one pixel, so the check sees the drawn result rather
    // than the object's fields.
    const auto shownAt = [&view](const QPoint& point) {
        return view.grab().toImage().pixelColor(point);
    };
    PlanObject* photo = objectNamed(view, QStringLiteral("Photo"));
    PlanObject* heure = objectNamed(view, QStringLiteral("Heure"));
    ASSERT_TRUE(photo != nullptr && heure != nullptr);
    ASSERT_NE(cache.fontOf(*heure), nullptr);
    EXPECT_EQ(cache.fontOf(*heure)->family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(shownAt(inPhoto), QColor(Qt::red));
    // One entry per object: the photo's picture and the clock's font.
    EXPECT_EQ(cache.size(), 2u);

    // Edit mode: the photo gets another picture file.
    QTest::mousePress(&view, Qt::RightButton, {}, QPoint(700, 500));
    QTest::mouseRelease(&view, Qt::RightButton, {}, QPoint(700, 500));
    ASSERT_EQ(view.editMode(), true);
    QTest::mouseClick(&view, Qt::LeftButton, {}, inPhoto);
    ASSERT_EQ(view.selection().selected(), photo);
    // Set just before Modify so that, this time, the dialog runner fills in the field and accepts.
    pictureTyped = QStringLiteral("bleu.png");
    edit.runCommand(int(EditCommand::Modify));
    EXPECT_EQ(photo->imagePath, QStringLiteral("bleu.png"));
    // Blue at the same point means the cached picture was replaced, not only the stored path.
    EXPECT_EQ(shownAt(inPhoto), QColor(Qt::blue));

    // The clock goes, and its font with it.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(450, 150));
    ASSERT_EQ(view.selection().selected(), heure);
    edit.runCommand(int(EditCommand::Remove));
    ASSERT_TRUE(view.runtime().registry().isRetired(*heure));
    // Retiring the clock drops its font entry, leaving only the photo's.
    EXPECT_EQ(cache.fontOf(*heure), nullptr);
    EXPECT_EQ(cache.size(), 1u);

    // Leaving saves and reloads; later reloads keep one entry for the one photo.
    const int loadsBefore = int(loaded.count());
    edit.runCommand(int(EditCommand::Quit));
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(loaded.count()) > loadsBefore; }, 5000));
    // Round 0 checks the reload that Quit scheduled; rounds 1 and 2 reload directly. The size
    // staying at 1 shows that each load replaces the entries instead of adding to them, and the
    // blue pixel shows the saved file kept the new picture.
    for (int reload = 0; reload < 3; ++reload) {
        SCOPED_TRACE(reload);
        if (reload > 0) {
            view.runtime().runLoadingSequence();
        }
        PlanObject* reloaded = objectNamed(view, QStringLiteral("Photo"));
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(cache.size(), 1u);
        ASSERT_NE(cache.pictureOf(*reloaded), nullptr);
        EXPECT_EQ(shownAt(inPhoto), QColor(Qt::blue));
    }
    view.setEditHandler(nullptr);
}

}  // namespace
}  // namespace vespin
