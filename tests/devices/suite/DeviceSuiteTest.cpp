// The device suite in a real panel view against the simulator: presses command
// the devices through their queues and the pollers bring the effect back to the
// objects; a controller that never answers holds back neither the panel nor the
// boards, and does not delay the stop.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>

#include "SilentServer.h"
#include "SimProcess.h"
#include "WarningLog.h"
#include "app/ViewDeviceAccess.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/FfmpegCameraDevices.h"
#include "devices/suite/DeviceSuite.h"
#include "edit/EditController.h"
#include "edit/dialogs/DialogSupport.h"
#include "edit/dialogs/SettingsDialog.h"
#include "panel/PanelView.h"

namespace vespin {
namespace {

using namespace std::chrono_literals;
using test::SimProcess;

const QString kPeripherals = QStringLiteral(R"([
    {"id": 13, "name": "Prise", "value": 0},
    {"id": 21, "name": "Mode", "valueType": "list", "value": 0, "values": [
        {"value": 0, "description": "Arret", "icon": "arret.png"},
        {"value": 1, "description": "Confort", "icon": "confort.png"},
        {"value": 2, "description": "Eco", "icon": "eco.png"}]}])");
const QString kBoards = QStringLiteral(R"([{"outputs": [1, 0]}, {"outputs": [0, 0]}])");
const QString kIcons = QStringLiteral(R"({"arret.png": "#555555", "confort.png": "#ff8800",
                                         "eco.png": "#00aa00"})");

QString objectEntry(const QString& label, int nature, const QString& rect, int pressAction,
                    const QString& extra) {
    return QStringLiteral(R"({"Libelle" : "%1", "Nature" : %2, "Detection" : O, "Ecran" : "%3",
        "ActionAppuie" : %4, %5})")
        .arg(label)
        .arg(nature)
        .arg(rect)
        .arg(pressAction)
        .arg(extra);
}

class DeviceSuiteTest : public testing::Test {
protected:
    // A plan with an eedomus switch, an eedomus object with a value popup and a lamp
    // on each board; the eedomus controller at eedomusAddress.
    void writeConfig(const QString& eedomusAddress, const SimProcess& sim,
                     const QString& apiSecret = QStringLiteral("demo-secret")) {
        const QString objects =
            objectEntry(QStringLiteral("Prise"), 2, QStringLiteral("10,10,110,110"), 3,
                        QStringLiteral(R"("APIEedomus" : 13)")) +
            u',' +
            objectEntry(QStringLiteral("Mode"), 2, QStringLiteral("120,10,220,110"), 4,
                        QStringLiteral(R"("APIEedomus" : 21)")) +
            u',' +
            objectEntry(QStringLiteral("Lampe1"), 7, QStringLiteral("10,200,80,270"), 3,
                        QStringLiteral(R"("NumeroIPX" : 1, "IPXAppuie" : 1)")) +
            u',' +
            objectEntry(QStringLiteral("Lampe2"), 7, QStringLiteral("100,200,170,270"), 3,
                        QStringLiteral(R"("NumeroIPX" : 2, "IPXAppuie" : 2)"));
        const QString trans =
            QStringLiteral(R"({"Libelle" : "Maison", "Numero" : 0,
            "Ecran" : "0,0,800,600", "AdresseLanEedomus" : "%1", "APIUser" : demo,
            "APISecret" : %5,
            "IPX800" : [{"Numero" : 1, "Lan" : "%2"}, {"Numero" : 2, "Lan" : "%3"}],
            "Objets" : [%4]})")
                .arg(eedomusAddress, sim.ipxLan(1), sim.ipxLan(2), objects, apiSecret);
        const QString run = QStringLiteral(R"({"ModeLanEedomus" : O, "ModeLanIPX800" : O,
            "AdresseApiEedomus" : "%1", "AdresseIconesEedomus" : "%1"})")
                                .arg(sim.eedomusLan());
        write(QStringLiteral("Trans.Cfg"), trans);
        write(QStringLiteral("Run.Cfg"), run);
    }

    void write(const QString& name, const QString& text) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }

    // A plan with two cameras on the simulator's camera.
    void writeCameraConfig(const SimProcess& sim) {
        const QString camera =
            QStringLiteral(R"("IPLocale" : "127.0.0.1", "PortLocal" : "%1")").arg(sim.cameraPort());
        const QString objects =
            objectEntry(QStringLiteral("Porte"), 3, QStringLiteral("10,10,330,250"), 0, camera) +
            u',' +
            objectEntry(QStringLiteral("Jardin"), 3, QStringLiteral("340,10,660,250"), 0, camera);
        write(QStringLiteral("Trans.Cfg"), QStringLiteral(R"({"Libelle" : "Maison", "Numero" : 0,
            "Ecran" : "0,0,800,600", "Objets" : [%1]})")
                                               .arg(objects));
        write(QStringLiteral("Run.Cfg"), QStringLiteral(R"({"ModeLanCamera" : O})"));
    }

    // The home plan with a way to the garden plan, whose camera lies where the home
    // plan shows only its background; both plans have the same plain background.
    void writeGardenConfig(const SimProcess& sim) {
        QImage background(800, 600, QImage::Format_RGB32);
        background.fill(kBackground);
        ASSERT_TRUE(background.save(dir_.filePath(QStringLiteral("fond.png"))));
        const QString camera =
            QStringLiteral(R"("IPLocale" : "127.0.0.1", "PortLocal" : "%1")").arg(sim.cameraPort());
        const QString toGarden =
            objectEntry(QStringLiteral("Vers le jardin"), 0, QStringLiteral("10,500,110,590"), 0,
                        QStringLiteral(R"("RaccourciTransition" : 1)"));
        const QString gardenCamera =
            objectEntry(QStringLiteral("Jardin"), 3, kGardenCamera, 0, camera);
        write(QStringLiteral("Trans.Cfg"), QStringLiteral(R"({"Libelle" : "Maison",
            "Image" : "fond.png", "Numero" : 0, "Ecran" : "0,0,800,600", "Objets" : [%1],
            "Transitions" : [{"Libelle" : "Jardin", "Image" : "fond.png", "Numero" : 1,
                              "Objets" : [%2]}]})")
                                               .arg(toGarden, gardenCamera));
        write(QStringLiteral("Run.Cfg"), QStringLiteral(R"({"ModeLanCamera" : O})"));
    }

    // How many of a grid of points inside the rect show something other than the
    // plain background, on the view as it is on screen (its child windows included).
    int pointsOffBackground(const QString& rect) const {
        const QImage shown = view_->grab().toImage();
        const QStringList edges = rect.split(u',');
        const QRect area = QRect(QPoint(edges[0].toInt(), edges[1].toInt()),
                                 QPoint(edges[2].toInt() - 1, edges[3].toInt() - 1))
                               .adjusted(10, 10, -10, -10);
        int off = 0;
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j) {
                const QPoint p(area.left() + area.width() * i / (kGrid - 1),
                               area.top() + area.height() * j / (kGrid - 1));
                off += shown.pixelColor(p) != kBackground ? 1 : 0;
            }
        }
        return off;
    }

    static constexpr int kGrid = 5;
    static inline const QColor kBackground{37, 181, 99};
    static inline const QString kGardenCamera = QStringLiteral("300,150,620,390");

    PanelView& makeView(bool withCameras = false, CommandQueue::Now commandClock = {}) {
        view_ = std::make_unique<PanelView>(nullptr, dir_.path());
        access_ = std::make_unique<ViewDeviceAccess>(*view_);
        // The cameras on the camera component, over the view.
        auto suite = std::make_unique<DeviceSuite>(
            dir_.path(), withCameras ? std::make_unique<FfmpegCameraDevices>(*access_) : nullptr,
            HttpTimeouts{}, commandClock);
        suite->setHost(access_.get());
        view_->setDeviceGestures(suite.get());
        view_->runtime().setDeviceHooks(std::move(suite));
        view_->runtime().setNotifier([](const QString&) {});
        view_->resize(800, 600);
        return *view_;
    }

    // Edit mode on the view, its settings dialog filled in by fill and closed with OK.
    EditController& editWithSettings(std::function<void(QDialog&)> fill) {
        edit_ = std::make_unique<EditController>(*view_);
        view_->setEditHandler(edit_.get());
        edit_->setDialogRunner([fill = std::move(fill)](QDialog& dialog) {
            fill(dialog);
            dialog.accept();
            return dialog.result();
        });
        return *edit_;
    }

    static void setField(QDialog& dialog, SettingsDialog::Control id, const QString& text) {
        auto* field = dialog.findChild<QLineEdit*>(controlName(id));
        ASSERT_NE(field, nullptr) << int(id);
        field->setText(text);
    }

    // The state poll of both eedomus objects, as the simulator logs it.
    static QString statePoll(const QString& base, const QString& user) {
        return QStringLiteral(
                   "eedomus %1/api/get?action=periph.caract&periph_id=13,21&"
                   "api_user=%2&api_secret=demo-secret")
            .arg(base, user);
    }

    PlanObject* object(const QString& label) const {
        for (PlanObject* o : view_->runtime().allObjects()) {
            if (o->label == label) {
                return o;
            }
        }
        return nullptr;
    }

    // A press on the object, as the pointer makes it.
    void press(const QString& label) {
        const Rect r = object(label)->rect;
        QTest::mouseClick(view_.get(), Qt::LeftButton, Qt::NoModifier,
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    void TearDown() override {
        if (view_) {
            view_->runtime().stopWorkersAndWait();
            view_->setEditHandler(nullptr);
        }
        edit_.reset();
        view_.reset();
    }

    QTemporaryDir dir_;
    std::unique_ptr<PanelView> view_;
    std::unique_ptr<ViewDeviceAccess> access_;
    std::unique_ptr<EditController> edit_;
};

TEST_F(DeviceSuiteTest, PressesSwitchDevicesAndTheNewStatesShow) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeConfig(sim.eedomusLan(), sim);
    PanelView& view = makeView();
    view.initialUpdate();
    ASSERT_NE(object(QStringLiteral("Lampe1")), nullptr);

    // The first reports: every bound output and every polled value.
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe1"))->value, 100.0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe2"))->value, 0.0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Prise"))->value, 0.0, 10000);

    press(QStringLiteral("Lampe1"));
    press(QStringLiteral("Lampe2"));
    press(QStringLiteral("Prise"));
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe1"))->value, 0.0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe2"))->value, 100.0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Prise"))->value, 100.0, 5000);
    const QStringList requests = sim.requests();
    EXPECT_TRUE(requests.contains(QStringLiteral("ipx1 /leds.cgi?led=0")));
    EXPECT_TRUE(requests.contains(QStringLiteral("ipx2 /leds.cgi?led=1")));
    EXPECT_TRUE(requests.contains(QStringLiteral(
        "eedomus /api/set?api_user=demo&api_secret=demo-secret&action=periph.value&periph_id=13&"
        "value=TOGGLE[0|100]")));
}

// The poller's pass after a relay command reads the commanded board first: board 2
// here, which an ordinary pass reads last.
TEST_F(DeviceSuiteTest, AfterARelayCommandTheCommandedBoardIsReadFirst) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeConfig(sim.eedomusLan(), sim);
    PanelView& view = makeView();
    view.initialUpdate();
    ASSERT_NE(object(QStringLiteral("Lampe2")), nullptr);
    // Board 2 reported: the first pass is over and the poller pauses.
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe2"))->value, 0.0, 10000);

    press(QStringLiteral("Lampe2"));
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe2"))->value, 100.0, 5000);
    const QStringList requests = sim.requests();
    const qsizetype command = requests.indexOf(QStringLiteral("ipx2 /leds.cgi?led=1"));
    ASSERT_GE(command, 0);
    const auto status = std::find_if(requests.begin() + command, requests.end(),
                                     [](const QString& r) { return r.endsWith("/status.xml"); });
    ASSERT_NE(status, requests.end());
    EXPECT_EQ(*status, QStringLiteral("ipx2 /status.xml"));
}

// A reload (edit mode saved) stops the old cameras and joins their threads before
// the new cameras start theirs, within the stop's bound; the other workers go on.
TEST_F(DeviceSuiteTest, AReloadJoinsTheThreadsOfTheOldCameras) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeCameraConfig(sim);
    PanelView& view = makeView(true);
    view.show();
    view.initialUpdate();
    const WorkerControl& workers = view.runtime().workers();
    const auto cameraWorkers = [&workers](int from) {
        std::vector<WorkerId> ids;
        for (int i = from; i < workers.count(); ++i) {
            if (workers.name(WorkerId{i}).startsWith(u"CAM")) {
                ids.push_back(WorkerId{i});
            }
        }
        return ids;
    };
    const auto showing = [&view] {
        int cameras = 0;
        for (PlanObject* object : view.runtime().allObjects()) {
            const auto* camera = dynamic_cast<const CameraWidget*>(view.cameraOf(*object));
            cameras += camera != nullptr && !camera->picture().isNull() ? 1 : 0;
        }
        return cameras == 2;
    };
    ASSERT_TRUE(QTest::qWaitFor(showing, 10000));
    const int before = workers.count();
    const std::vector<WorkerId> old = cameraWorkers(0);
    ASSERT_EQ(old.size(), 4u);  // a picture and a pan-tilt thread per camera
    // The other long-running workers; the loads' fetches are one-shot workers (the
    // record of one that ended may be gone already, its name with it).
    std::vector<std::pair<WorkerId, QString>> others;
    for (int i = 0; i < before; ++i) {
        const WorkerId id{i};
        const QString name = workers.name(id);
        if (std::find(old.begin(), old.end(), id) == old.end() && !name.isEmpty() &&
            name != DeviceSuite::fetchWorkerName()) {
            others.emplace_back(id, name);
        }
    }
    ASSERT_FALSE(others.empty());

    view.runtime().runLoadingSequence();

    for (const WorkerId id : old) {
        EXPECT_TRUE(workers.isJoined(id)) << id.value;
    }
    // The other long-running workers go on.
    for (const auto& [id, name] : others) {
        EXPECT_TRUE(workers.isRunning(id)) << name.toStdString();
    }
    const std::vector<WorkerId> fresh = cameraWorkers(before);
    EXPECT_EQ(fresh.size(), 4u);
    for (const WorkerId id : fresh) {
        EXPECT_TRUE(workers.isRunning(id)) << workers.name(id).toStdString();
    }
    EXPECT_TRUE(QTest::qWaitFor(showing, 10000));
}

// A camera shows on its own plan only: not over the home plan after the loading or
// after a reload, on screen once its plan is shown, gone again back home.
TEST_F(DeviceSuiteTest, ACameraIsOnScreenOnItsOwnPlanOnly) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeGardenConfig(sim);
    PanelView& view = makeView(true);
    view.show();
    view.initialUpdate();
    const PlanObject* camera = object(QStringLiteral("Jardin"));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(view.cameraOf(*camera), nullptr);
    for (const bool reloaded : {false, true}) {
        SCOPED_TRACE(reloaded ? "after a reload" : "after the loading");
        if (reloaded) {
            view.runtime().runLoadingSequence();
            camera = object(QStringLiteral("Jardin"));
            ASSERT_NE(camera, nullptr);
        }
        ASSERT_EQ(view.currentPlan(), view.runtime().root());
        EXPECT_TRUE(view.cameraOf(*camera)->isHidden());
        EXPECT_EQ(pointsOffBackground(kGardenCamera), 0);
    }

    press(QStringLiteral("Vers le jardin"));
    ASSERT_NE(view.currentPlan(), view.runtime().root());
    EXPECT_FALSE(view.cameraOf(*camera)->isHidden());
    EXPECT_EQ(pointsOffBackground(kGardenCamera), kGrid * kGrid);

    // The garden plan's own back object leads home.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(55, 55));
    ASSERT_EQ(view.currentPlan(), view.runtime().root());
    EXPECT_TRUE(view.cameraOf(*camera)->isHidden());
    EXPECT_EQ(pointsOffBackground(kGardenCamera), 0);
}

// A click on a camera's picture reaches the panel through its device host: while
// the panel runs it is a press on the camera object (the picture zooms, and the
// next click restores it); while editing it is edit mode's press there, which
// selects the camera.
TEST_F(DeviceSuiteTest, AClickOnACameraPictureIsAPressOnItsObject) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeCameraConfig(sim);
    PanelView& view = makeView(true);
    edit_ = std::make_unique<EditController>(view);
    view.setEditHandler(edit_.get());
    view.show();
    view.initialUpdate();
    PlanObject* porte = object(QStringLiteral("Porte"));
    ASSERT_NE(porte, nullptr);
    auto* picture = dynamic_cast<CameraWidget*>(view.cameraOf(*porte));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->isVisible());
    const Rect normal = porte->rect;
    const Rect zoomed{0, 0, 400, 300};  // the top-left quarter of the client area

    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return porte->rect == zoomed; }, 5000));
    EXPECT_EQ(picture->geometry(), zoomed.toQRect());
    QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return porte->rect == normal; }, 5000));

    edit_->rightPress(5, 5);
    ASSERT_TRUE(edit_->editing());
    ASSERT_EQ(view.selection().selected(), nullptr);
    access_->cameraClicked(*porte);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.selection().selected() == porte; }, 5000));
    EXPECT_EQ(porte->rect, normal);
}

// The settings dialog changes the controller's address and the API user: the
// state poller takes them from its next pass, while edit mode is still on.
TEST_F(DeviceSuiteTest, SettingsTakeEffectWhenTheDialogClosesWithOk) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    const QString old = sim.eedomusLan() + QStringLiteral("/ancien");
    writeConfig(old, sim);
    PanelView& view = makeView();
    EditController& edit = editWithSettings([&sim](QDialog& dialog) {
        setField(dialog, SettingsDialog::Control::EedomusLanAddress, sim.eedomusLan());
        setField(dialog, SettingsDialog::Control::ApiUser, QStringLiteral("autre"));
    });
    view.initialUpdate();
    ASSERT_TRUE(sim.waitForRequest(statePoll(QStringLiteral("/ancien"), QStringLiteral("demo"))));

    edit.rightPress(5, 5);
    ASSERT_TRUE(edit.editing());
    edit.runCommand(int(EditCommand::Settings));
    ASSERT_EQ(view.settings().eedomusLanAddress, sim.eedomusLan());
    EXPECT_TRUE(sim.waitForRequest(statePoll(QString(), QStringLiteral("autre"))));
}

// Without an API secret the state poller waits long between its passes; the secret
// typed into the dialog starts the polling at once.
TEST_F(DeviceSuiteTest, ASecretTypedInTheDialogStartsThePollingAtOnce) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeConfig(sim.eedomusLan(), sim, QString());
    PanelView& view = makeView();
    EditController& edit = editWithSettings([](QDialog& dialog) {
        setField(dialog, SettingsDialog::Control::ApiSecret, QStringLiteral("demo-secret"));
    });
    view.initialUpdate();
    // The boards' poller reports, so the state poller, started right after it, has
    // had its first (idle) pass.
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe1"))->value, 100.0, 10000);
    ASSERT_TRUE(sim.requests().filter(QStringLiteral("periph.caract")).isEmpty());

    edit.rightPress(5, 5);
    edit.runCommand(int(EditCommand::Settings));
    EXPECT_TRUE(sim.waitForRequest(statePoll(QString(), QStringLiteral("demo")), 5000));
}

TEST_F(DeviceSuiteTest, TheValuePopupOpensOnItsObjectAndAPressSendsTheValueUnderIt) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeConfig(sim.eedomusLan(), sim);
    PanelView& view = makeView();
    view.initialUpdate();
    PlanObject* mode = object(QStringLiteral("Mode"));
    ASSERT_NE(mode, nullptr);
    // The lists come from a thread of their own, after the loading.
    QTRY_COMPARE_WITH_TIMEOUT(mode->values.size(), size_t(3), 10000);

    press(QStringLiteral("Mode"));
    ASSERT_EQ(view.selection().popup(), mode);
    EXPECT_FALSE(view.selection().popupLayout().frame.isEmpty());
    ASSERT_EQ(view.selection().popupLayout().cells.size(), size_t(3));
    const Rect eco = view.selection().popupLayout().cells[2];
    view.pickPopupValue(eco.left + 5, eco.bottom + 10);  // on its caption
    EXPECT_EQ(view.selection().popup(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(mode->value, 2.0, 5000);
    EXPECT_TRUE(sim.requests().contains(QStringLiteral(
        "eedomus /api/set?api_user=demo&api_secret=demo-secret&action=periph.value&periph_id=21&"
        "value=2")));

    // A press outside every cell only closes the popup.
    press(QStringLiteral("Mode"));
    view.pickPopupValue(1, 599);
    EXPECT_EQ(view.selection().popup(), nullptr);
    EXPECT_EQ(sim.requests().filter(QStringLiteral("periph_id=21&value")).size(), 1);
}

// Three presses on a "Bascule" object while the controller holds its requests (the
// simulator's black hole): the first request goes and is held; the two presses
// behind it have waited too long by the time the controller answers again, and are
// dropped rather than switch the peripheral late. A lamp pressed meanwhile switches
// at once. The queues' clock is moved on by hand rather than waited for.
TEST_F(DeviceSuiteTest, PressesHeldBackByAControllerThatDoesNotAnswerNeverFireLate) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    writeConfig(sim.eedomusLan(), sim);
    std::atomic<int64_t> clockShiftMs{0};
    makeView(false, [&clockShiftMs] {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(clockShiftMs.load());
    });
    view_->initialUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe1"))->value, 100.0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Prise"))->value, 0.0, 10000);
    test::WarningLog warnings;
    const QString toggle = QStringLiteral(
        "eedomus /api/set?api_user=demo&api_secret=demo-secret&action=periph.value&periph_id=13&"
        "value=TOGGLE[0|100]");

    ASSERT_TRUE(sim.setFault(QStringLiteral("eedomus"), QStringLiteral("blackhole")));
    for (int i = 0; i < 3; ++i) {
        press(QStringLiteral("Prise"));
    }
    // The first request reaches the controller, which holds it.
    ASSERT_TRUE(sim.waitForRequest(toggle, 5000));
    clockShiftMs = std::chrono::milliseconds(CommandQueue::kMaxWait + 1s).count();

    press(QStringLiteral("Lampe1"));
    EXPECT_TRUE(sim.waitForRequest(QStringLiteral("ipx1 /leds.cgi?led=0"), 5000));
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe1"))->value, 0.0, 5000);

    // The controller answers again: the two presses behind the held one are dropped.
    ASSERT_TRUE(sim.setFault(QStringLiteral("eedomus"), QStringLiteral("none")));
    ASSERT_TRUE(warnings.waitFor(QStringLiteral("vespin: eedomus: a command that waited"), 2, 10s))
        << warnings.lines().join(u'\n').toStdString();
    EXPECT_EQ(sim.requests().filter(QStringLiteral("/api/set?")), QStringList{toggle});
    for (const QString& line : warnings.lines()) {
        EXPECT_FALSE(line.contains(u"demo-secret")) << line.toStdString();
    }
}

TEST_F(DeviceSuiteTest, AControllerThatNeverAnswersHoldsBackNeitherThePanelNorTheBoards) {
    SimProcess sim(test::simState(kPeripherals, kBoards, kIcons));
    ASSERT_TRUE(sim.started());
    test::SilentServer deadController;
    writeConfig(QStringLiteral("http://127.0.0.1:%1").arg(deadController.port()), sim);
    PanelView& view = makeView();
    // The loading does not wait for the catalogue: it is fetched off this thread.
    view.initialUpdate();
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe1"))->value, 100.0, 10000);

    // The press on the dead controller returns at once; the relay pressed right
    // after it still reaches its board and shows.
    press(QStringLiteral("Prise"));
    press(QStringLiteral("Lampe1"));
    QTRY_COMPARE_WITH_TIMEOUT(object(QStringLiteral("Lampe1"))->value, 0.0, 5000);

    // The catalogue fetch, held by the controller, is a worker of the panel's own.
    const WorkerControl& workers = view.runtime().workers();
    bool fetchRunning = false;
    for (int i = 0; i < workers.count(); ++i) {
        fetchRunning |= workers.name(WorkerId{i}) == DeviceSuite::fetchWorkerName() &&
                        workers.isRunning(WorkerId{i});
    }
    EXPECT_TRUE(fetchRunning);

    // The stop ends the requests in flight, the fetch's too: every worker ends and is
    // joined before a one-second deadline.
    view.runtime().setStopDeadline(std::chrono::milliseconds(1000));
    view.runtime().stopWorkersAndWait();
    EXPECT_TRUE(view.runtime().workersLeftRunning().empty());
    for (int i = 0; i < workers.count(); ++i) {
        EXPECT_TRUE(workers.isJoined(WorkerId{i})) << workers.name(WorkerId{i}).toStdString();
    }
}

}  // namespace
}  // namespace vespin
