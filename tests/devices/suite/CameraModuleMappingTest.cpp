// The camera module and FFmpeg are mapped into the panel only once a camera object
// is loaded: a panel without cameras carries neither.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MappedLibraries.h"
#include "app/ViewDeviceAccess.h"
#include "devices/camera/FfmpegCameraDevices.h"
#include "devices/suite/DeviceSuite.h"
#include "panel/PanelView.h"

namespace vespin {
namespace {

void write(const QString& path, const QString& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toLatin1());
    }
}

// A plan with an eedomus object and a lamp, plus a camera when asked; the devices
// are on a port where nothing answers.
void writeConfig(const QString& folder, bool withCamera) {
    const QString camera = QStringLiteral(R"(, {"Libelle" : "Porte", "Nature" : 3,
        "Ecran" : "300,10,620,250", "IPLocale" : "127.0.0.1", "PortLocal" : "1"})");
    write(folder + QStringLiteral("/Trans.Cfg"),
          QStringLiteral(R"({"Libelle" : "Maison", "Numero" : 0, "Ecran" : "0,0,800,600",
            "AdresseLanEedomus" : "127.0.0.1:1", "APIUser" : demo, "APISecret" : secret,
            "IPX800" : [{"Numero" : 1, "Lan" : "127.0.0.1:1"}],
            "Objets" : [
              {"Libelle" : "Prise", "Nature" : 2, "Ecran" : "10,10,110,110", "APIEedomus" : 13},
              {"Libelle" : "Lampe", "Nature" : 7, "Ecran" : "10,200,80,270", "NumeroIPX" : 1,
               "IPXAppuie" : 1}%1]})")
              .arg(withCamera ? camera : QString()));
    write(folder + QStringLiteral("/Run.Cfg"),
          QStringLiteral(R"({"ModeLanEedomus" : O, "ModeLanIPX800" : O, "ModeLanCamera" : O})"));
}

// Exits with 0 when the module and FFmpeg are mapped after the loading with the
// camera and only then; says what was mapped otherwise.
[[noreturn]] void loadWithoutThenWithCamera() {
    QTemporaryDir dir;
    writeConfig(dir.path(), false);
    auto view = std::make_unique<PanelView>(nullptr, dir.path());
    ViewDeviceAccess access(*view);
    auto suite =
        std::make_unique<DeviceSuite>(dir.path(), std::make_unique<FfmpegCameraDevices>(access));
    suite->setHost(&access);
    view->setDeviceGestures(suite.get());
    view->runtime().setDeviceHooks(std::move(suite));
    view->runtime().setNotifier([](const QString&) {});
    view->resize(800, 600);
    view->show();
    view->initialUpdate();

    const std::string before = mappedLibraries("vespin-camera") + mappedLibraries("libavcodec");
    writeConfig(dir.path(), true);
    view->runtime().runLoadingSequence();
    const std::string after = mappedLibraries("vespin-camera") + mappedLibraries("libavcodec");
    view->runtime().stopWorkersAndWait();

    std::fprintf(stderr, "without camera: [%s], with a camera: [%s]\n", before.c_str(),
                 after.c_str());
    std::_Exit(before.empty() && !after.empty() ? 0 : 1);
}

TEST(CameraModuleMappingTest, TheModuleAndFfmpegAreMappedOnlyOnceACameraIsLoaded) {
    // In a process of its own: an earlier test of this program may have loaded the
    // module already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadWithoutThenWithCamera(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vespin
