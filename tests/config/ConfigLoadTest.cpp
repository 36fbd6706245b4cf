/*
 * Tests the configuration loader on Run.Cfg and Trans.Cfg with whole fixture folders, single keys
 * wrapped in braces, malformed and truncated input, deep nesting, and a configuration read ahead
 * that the load may take over. Most cases go through the helpers loadText and loadDir, which load
 * into a Loaded holder of settings, design rectangle and root plan. labels and shape flatten a
 * plan tree into strings, so a whole tree compares in one expectation. The table-driven tests loop
 * over arrays of cases and attach each case's body or name to a failing expectation.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "ConfigTestSupport.h"
#include "config/ConfigLoader.h"
#include "config/SecretBox.h"

namespace vespin {
namespace {

using test::loadDir;
using test::Loaded;
using test::loadText;

// Labels of the plan's own objects in stored order, without those of child plans; the order
// matters because the loader reorders objects.
QStringList labels(const Plan& plan) {
    QStringList out;
    for (const auto& object : plan.objects) {
        out << object->label;
    }
    return out;
}

TEST(ConfigLoad, FullFixtureFillsEveryTable) {
    test::ScopedKeyHome keys;
    const auto c = loadDir(test::dataDir("full"));
    const AppSettings& s = c->settings;
    EXPECT_EQ(s.cameraLanMode, 1);   // key written in small letters
    EXPECT_EQ(s.eedomusLanMode, 1);  // quoted "o"
    EXPECT_EQ(s.ipx800LanMode, 0);
    EXPECT_EQ(s.recordingFolder, QStringLiteral("/srv/vidéos/"));
    EXPECT_EQ(s.resident, 1);
    EXPECT_EQ(s.sleepAllowed, 1);
    EXPECT_EQ(s.sleepDelay1, 30);  // "TempsVeille1"
    EXPECT_EQ(s.sleepDelay2, 90);
    EXPECT_EQ(s.sleepDelay3, 600);
    EXPECT_EQ(s.cameraMinThreshold, 15);
    EXPECT_EQ(s.cameraMargin, 5);
    EXPECT_EQ(c->designRect, (Rect{0, 0, 1280, 800}));
    EXPECT_EQ(s.eedomusLanAddress, QStringLiteral("http://192.168.1.60"));
    EXPECT_EQ(s.eedomusWanAddress, QStringLiteral("https://maison.example.net"));
    EXPECT_EQ(s.eedomusWanPort, 80);
    EXPECT_EQ(s.apiUser, QStringLiteral("utilisateur"));
    EXPECT_EQ(s.apiSecret, QStringLiteral("secret-en-clair"));  // plain values still read
    EXPECT_EQ(s.sleepImage, QStringLiteral("veille.jpg"));
    EXPECT_EQ(s.ipx800Boards[1], (Ipx800Board{QStringLiteral("192.168.1.70"),
                                              QStringLiteral("ipx.example.net"), 8080}));
    EXPECT_EQ(s.ipx800Boards[2], (Ipx800Board{QStringLiteral("192.168.1.71"), QString(), 80}));
    // Slot 0 stays at its defaults: as the IPX800 key case below shows, an entry numbered 0 is not
    // stored.
    EXPECT_EQ(s.ipx800Boards[0], Ipx800Board{});
    // No notices: every value in the fixture, the plain secret included, was read with nothing to
    // report.
    EXPECT_TRUE(c->notices.isEmpty());

    const Plan& root = *c->root;
    EXPECT_EQ(root.label, QStringLiteral("Maison"));
    EXPECT_EQ(root.imagePath, QStringLiteral("fonds/maison.png"));
    EXPECT_EQ(labels(root), (QStringList{"Fond", "Entrée", "Température salon", "Portail", "Date",
                                         "Vers cuisine"}));
    const PlanObject& eedomus = *root.objects[2];
    EXPECT_EQ(eedomus.nature, ObjectNature::Eedomus);
    EXPECT_EQ(eedomus.rect, (Rect{10, 20, 210, 120}));
    EXPECT_EQ(eedomus.eedomusPeriphId, 123456);
    EXPECT_EQ(eedomus.showIcon, 1);
    EXPECT_EQ(eedomus.showValue, 1);
    EXPECT_EQ(eedomus.showTitle, 0);
    EXPECT_EQ(eedomus.scenario[4], QStringLiteral("http://x/y?a=1"));
    EXPECT_EQ(eedomus.action, (std::array<int, 5>{4, 1, 1, 0, 3}));
    EXPECT_EQ(eedomus.font.faceName, QStringLiteral("Arial"));
    EXPECT_EQ(eedomus.font.weight, 700);
    EXPECT_EQ(eedomus.textColor, 255u);
    const PlanObject& gate = *root.objects[3];
    EXPECT_EQ(gate.ipxBoard, 1);
    EXPECT_EQ(gate.ipxRelay, (std::array<int, 5>{3, 0, 0, 4, 5}));
    const PlanObject& camera = *root.objects[1];
    EXPECT_EQ(camera.cameraLanHost, QStringLiteral("192.168.1.80"));
    EXPECT_EQ(camera.cameraLanPort, 554);   // quoted "554"
    EXPECT_EQ(camera.cameraWanPort, 8554);  // unquoted
    EXPECT_EQ(camera.cameraUser, QStringLiteral("admin"));
    EXPECT_EQ(camera.cameraPassword, QStringLiteral("mot de passe"));
    EXPECT_EQ(camera.continuousRecording, 1);
    const PlanObject& background = *root.objects[0];
    EXPECT_EQ(background.imagePath, QStringLiteral("fond.png"));
    EXPECT_EQ(background.detection, 0);
    EXPECT_EQ(background.keepAspect, 0);
    EXPECT_EQ(root.objects[5]->targetPlanNumber, 2);
    // Every object points back at the plan that holds it.
    for (const auto& object : root.objects) {
        EXPECT_EQ(object->plan, &root);
    }

    // Children keep their numbers; zeros and missing numbers follow the highest.
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0]->number, 5);
    EXPECT_EQ(root.children[1]->number, 6);
    EXPECT_EQ(root.children[2]->number, 7);
    EXPECT_EQ(root.children[1]->label, QStringLiteral("Cuisine"));
    const Plan& salon = *root.children[0];
    EXPECT_EQ(salon.parent, &root);
    EXPECT_EQ(labels(salon), QStringList{"Lampe"});
    // Plans nest more than one level deep, and each level has its parent pointer set.
    ASSERT_EQ(salon.children.size(), 1u);
    EXPECT_EQ(salon.children[0]->label, QStringLiteral("Coin lecture"));
    EXPECT_EQ(salon.children[0]->parent, &salon);
}

TEST(ConfigLoad, ObjectsAreReorderedPicturesFirstAccessesLast) {
    const auto c = loadDir(test::dataDir("reorder"));
    EXPECT_EQ(labels(*c->root), (QStringList{"C", "A", "E", "B", "F", "D"}));
}

TEST(ConfigLoad, MissingFilesLeaveEverythingAsItWas) {
    QTemporaryDir empty;
    // Starts from values that no file gives, so any change would show that the loader touched
    // them.
    auto c = std::make_unique<Loaded>();
    c->settings.sleepDelay1 = 7;
    c->designRect = Rect{1, 2, 3, 4};
    c->root->label = QStringLiteral("Plan de synthèse");
    // An empty folder has neither file; this overload takes the root by reference, and its result
    // is not checked here.
    loadConfiguration(empty.path(), c->settings, c->designRect, *c->root);
    EXPECT_EQ(c->settings.sleepDelay1, 7);
    EXPECT_EQ(c->designRect, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(c->root->label, QStringLiteral("Plan de synthèse"));
    EXPECT_TRUE(c->root->objects.empty());
    EXPECT_TRUE(c->root->children.empty());
}

// One key of Run.Cfg or of the root of Trans.Cfg, and what it gives.
struct KeyCase {
    const char* file;  // "run" or "trans"
    const char* body;  // the pairs inside the braces
    // Reads the one field the case is about out of the loaded result, as text, so that every case
    // compares alike.
    std::function<QString(const Loaded&)> field;
    // Expected text, given as UTF-8.
    const char* expected;
};

// Numbers as text, so numeric fields compare through the same QString expectation.
QString num(int n) {
    return QString::number(n);
}

const KeyCase kKeyCases[] = {
    {"run", R"("AdresseApiEedomus" : "http://127.0.0.1:8081/")",
     [](const Loaded& c) { return c.settings.eedomusCloudUrl; }, "http://127.0.0.1:8081"},
    {"run", R"("AdresseApiEedomus" : "")",
     [](const Loaded& c) { return c.settings.eedomusCloudUrl; }, "https://api.eedomus.com"},
    {"run", R"("adresseiconeseedomus" : "http://h:1")",
     [](const Loaded& c) { return c.settings.eedomusIconServer; }, "http://h:1"},
    {"run", R"("Resident" : O)", [](const Loaded& c) { return num(c.settings.resident); }, "1"},
    {"run", R"("Resident" : "o")", [](const Loaded& c) { return num(c.settings.resident); }, "1"},
    {"run", R"("Resident" : Oui)", [](const Loaded& c) { return num(c.settings.resident); }, "0"},
    {"run", R"("Resident" : 1)", [](const Loaded& c) { return num(c.settings.resident); }, "0"},
    {"run", R"("Resident" : N)", [](const Loaded& c) { return num(c.settings.resident); }, "0"},
    {"run", R"("TempsVeille1" : 30)", [](const Loaded& c) { return num(c.settings.sleepDelay1); },
     "30"},
    {"run", R"("TempVeille1" : 30)", [](const Loaded& c) { return num(c.settings.sleepDelay1); },
     "30"},
    {"run", R"("tempsveille3" : " 0012 ")",
     [](const Loaded& c) { return num(c.settings.sleepDelay3); }, "12"},
    {"run", R"("MargeCamera" : abc)", [](const Loaded& c) { return num(c.settings.cameraMargin); },
     "0"},
    {"run", "\"R\xc3\xa9pertoireEnregistrement\" : \"/v\"",
     [](const Loaded& c) { return c.settings.recordingFolder; }, "/v/"},
    {"run", R"("RepertoireEnregistrement" : "/v/")",
     [](const Loaded& c) { return c.settings.recordingFolder; }, "/v/"},
    {"run", R"("RepertoireEnregistrement" : "")",
     [](const Loaded& c) { return c.settings.recordingFolder; }, ""},
    {"run", R"("Inconnu" : 5, "SeuilMiniCamera" : 9)",
     [](const Loaded& c) { return num(c.settings.cameraMinThreshold); }, "9"},
    {"trans", R"("AdresseLanEedomus" : 192.168.1.5)",
     [](const Loaded& c) { return c.settings.eedomusLanAddress; }, "http://192.168.1.5"},
    {"trans", R"("AdresseLanEedomus" : https://a.b)",
     [](const Loaded& c) { return c.settings.eedomusLanAddress; }, "https://a.b"},
    {"trans", R"("AdresseLanEedomus" : HTTP://A.B)",
     [](const Loaded& c) { return c.settings.eedomusLanAddress; }, "HTTP://A.B"},
    {"trans", R"("AdresseLanEedomus" : abc)",
     [](const Loaded& c) { return c.settings.eedomusLanAddress; }, "abc"},
    {"trans", R"("AdresseWanEedomus" : "")",
     [](const Loaded& c) { return c.settings.eedomusWanAddress; }, ""},
    {"trans", R"("AdresseWanEedomusPort" : 0)",
     [](const Loaded& c) { return num(c.settings.eedomusWanPort); }, "80"},
    {"trans", R"("AdresseWanEedomusPort" : x)",
     [](const Loaded& c) { return num(c.settings.eedomusWanPort); }, "80"},
    {"trans", R"("AdresseWanEedomusPort" : 8080)",
     [](const Loaded& c) { return num(c.settings.eedomusWanPort); }, "8080"},
    {"trans", R"("Ecran" : "0,0,1024,768")",
     [](const Loaded& c) { return test::rectDump(c.designRect); }, "0,0,1024,768"},
    {"trans", R"("Ecran" : "5, 6, 7")",
     [](const Loaded& c) { return test::rectDump(c.designRect); }, "5,6,7,0"},
    // Rectangles: spaces, leading zeros, empty and extra fields, quotes grouping.
    {"trans", R"("Ecran" : " 0x10 , -5,,007,9")",
     [](const Loaded& c) { return test::rectDump(c.designRect); }, "0,-5,0,7"},
    {"trans", R"("Ecran" : "")", [](const Loaded& c) { return test::rectDump(c.designRect); },
     "0,0,0,0"},
    {"trans", R"("Ecran" : 1"2 )", [](const Loaded& c) { return test::rectDump(c.designRect); },
     "12,0,0,0"},
    {"trans", R"("LIBELLE" : "x")", [](const Loaded& c) { return c.root->label; }, "x"},
    // Installation keys count on any plan, the last one read wins.
    {"trans",
     R"("Ecran" : "1,1,1,1", "APIUser" : a, "Transitions" : [ {"Ecran" : "0,0,800,600", "APIUser" : b} ])",
     [](const Loaded& c) { return test::rectDump(c.designRect) + u' ' + c.settings.apiUser; },
     "0,0,800,600 b"},
    // An object keeps a key of another nature; a font without a face name is no font.
    {"trans",
     R"("Objets" : [ {"Nature" : 4, "IPLocale" : "h", "Police" : ";  -12;  0; 0; 0; 700", "RaccourciTransition" : 3} ])",
     [](const Loaded& c) {
         // Expected "h 3 1 0": a nature-4 object keeps the camera host and the transition
         // shortcut, a font with an empty face name equals the default descriptor, and the colour
         // stays 0.
         const PlanObject& o = *c.root->objects.at(0);
         return o.cameraLanHost + u' ' + num(o.targetPlanNumber) + u' ' +
                num(o.font == FontDescriptor{}) + u' ' + num(int(o.textColor));
     },
     "h 3 1 0"},
    // An empty font after a font clears it and keeps the colour read with it.
    {"trans",
     R"("Objets" : [ {"Police" : "Arial;-16;0;0;0;700;0;0;0;0;0;0;0;0;1;2;3", "Police" : ""} ])",
     [](const Loaded& c) {
         // Expected "1 197121": 197121 is 3*65536 + 2*256 + 1, so the last three font fields 1;2;3
         // are read as one colour with the first in the low byte. The second, empty Police then
         // clears the font but leaves that colour.
         const PlanObject& o = *c.root->objects.at(0);
         return num(o.font == FontDescriptor{}) + u' ' + num(int(o.textColor));
     },
     "1 197121"},
    {"trans",
     R"("IPX800" : [ {"Numero":0,"Lan":a}, {"Numero":1,"Lan":b}, {"Numero":2,"Lan":c,"WanPort":9}, {"Numero":3,"Lan":d} ])",
     [](const Loaded& c) {
         // Expected "|b:80|c:9": board 0 has no LAN address although the entry numbered 0 named a,
         // board 1 gets b with the default port 80, and board 2 keeps its WanPort of 9. The entry
         // numbered 3 is not checked.
         const auto& b = c.settings.ipx800Boards;
         return QStringLiteral("%1|%2:%3|%4:%5")
             .arg(b[0].lanAddress, b[1].lanAddress)
             .arg(b[1].wanPort)
             .arg(b[2].lanAddress)
             .arg(b[2].wanPort);
     },
     "|b:80|c:9"},
};

TEST(ConfigLoad, KeysAndTheirConversions) {
    for (const KeyCase& k : kKeyCases) {
        // The braces make each body a whole file holding one object.
        const QByteArray text = QByteArray("{ ") + QByteArray(k.body) + " }";
        const bool run = QByteArray(k.file) == "run";
        // Keys are UTF-8 in this table; the files are Latin-1.
        const QByteArray bytes = QString::fromUtf8(text).toLatin1();
        // Only the file the case names is given; the other argument is null.
        const auto c = loadText(run ? &bytes : nullptr, run ? nullptr : &bytes);
        // The body is streamed with a failure so that the failing case can be told apart from the
        // others.
        EXPECT_EQ(k.field(*c), QString::fromUtf8(k.expected)) << k.body;
    }
}

// Input the saver never writes: whatever was complete before the fault is kept, and
// loading always ends.
struct FaultCase {
    const char* name;
    const char* trans;
    const char* expected;  // dump of labels: root label, then object labels, then children
};

// Example: a root labelled r, numbered 0, with one object a and no children gives r#0(a); a child
// p numbered 1 adds [p#1()].
QString shape(const Plan& plan) {
    QString out = plan.label + QStringLiteral("#") + QString::number(plan.number) + u'(' +
                  labels(plan).join(u',') + u')';
    for (const auto& child : plan.children) {
        out += u'[' + shape(*child) + u']';
    }
    return out;
}

// The second case shows the stall: Numero 4 is kept, but the array of numbers stops the read, so
// the Libelle after it is lost. An array of objects or strings under an unknown key is instead
// skipped whole, and reading goes on.
const FaultCase kFaultCases[] = {
    {"object where a value belongs",
     R"({"Libelle" : {"Numero" : 9, "x" : [ {"a":1} ]}, "Numero" : 3})", "#3()"},
    {"array of numbers stalls, earlier keys stay",
     R"({"Numero" : 4, "n" : [1, 2], "Libelle" : "x"})", "#4()"},
    {"unknown array skipped whole",
     R"({"Autre" : [ {"Libelle" : "non"}, "s" ], "Libelle" : "oui"})", "oui#0()"},
    {"objects among bare strings", R"({"Objets" : ["a", {"Libelle" : "o", "Nature" : 4}, "b"]})",
     "#0(o)"},
    {"bare string as first element", R"({"Transitions" : ["a", {"Libelle" : "p"}]})",
     "#0()[p#1()]"},
    {"truncated inside an object entry",
     R"({"Libelle" : "r", "Objets" : [ {"Libelle" : "a", "Nature" : 6}, {"Libelle" : "b", "Nat)",
     "r#0(a)"},
    {"truncated inside a child",
     R"({"Transitions" : [ {"Libelle" : "c", "Objets" : [ {"Libelle" : "x"} ], "Numero" : )",
     "#0()[c#1(x)]"},
    {"stray closers", R"({"Numero" : 2 ] , "Objets" : [ } {"Libelle" : "o"} ], "Libelle" : "z" })",
     "z#2(o)"},
    {"array in an object entry",
     R"({"Objets" : [ {"Libelle" : "o", "l" : [ "a", {"b" : 1} ], "Nature" : 5} ]})", "#0(o)"},
    {"number array in an object entry",
     R"({"Objets" : [ {"Libelle" : "a"}, {"Libelle" : "o", "l" : [ 1 ]} ]})", "#0(a)"},
    {"not an object", R"("Libelle" : "x")", "#0()"},
    {"empty", "", "#0()"},
};

TEST(ConfigLoad, FaultyInputKeepsWhatWasCompleteAndEnds) {
    for (const FaultCase& f : kFaultCases) {
        // Only Trans.Cfg is given; Run.Cfg plays no part in the shape.
        const QByteArray bytes(f.trans);
        const auto c = loadText(nullptr, &bytes);
        EXPECT_EQ(shape(*c->root), QString::fromUtf8(f.expected)) << f.name;
    }
}

TEST(ConfigLoad, RunFileWithNestedValuesKeepsTheOtherKeys) {
    // The nested object and the string array are skipped; the number array Z stalls the read, so
    // the TempVeille1 after it is never applied.
    const QByteArray run(
        R"({"Resident" : O, "X" : {"Y" : "z"}, "A" : ["b"], "MargeCamera" : 7, "Z" : [1], "TempVeille1" : 3})");
    const auto c = loadText(&run, nullptr);
    EXPECT_EQ(c->settings.resident, 1);
    EXPECT_EQ(c->settings.cameraMargin, 7);
    EXPECT_EQ(c->settings.sleepDelay1, 40);  // after the stall: not read
}

TEST(ConfigLoad, DeepNestingIsCutAtTheDepthLimit) {
    QByteArray trans;
    // Fifty levels past the limit, so a cut anywhere short of the limit would show.
    const int levels = ConfigLoader::kMaxPlanDepth + 50;
    // Each level opens a plan whose Transitions array holds the next one; all levels are then
    // closed in reverse order.
    for (int i = 0; i < levels; ++i) {
        trans += R"({"Libelle" : "p", "Transitions" : [ )";
    }
    for (int i = 0; i < levels; ++i) {
        trans += "] }";
    }
    const auto c = loadText(nullptr, &trans);
    int depth = 0;
    // Follows first children only, the single chain this input builds; the root itself is not
    // counted.
    for (const Plan* p = c->root.get(); !p->children.empty(); p = p->children[0].get()) {
        ++depth;
    }
    EXPECT_EQ(depth, ConfigLoader::kMaxPlanDepth);
}

TEST(ConfigLoad, EveryTruncationLoadsWhatItCan) {
    test::ScopedKeyHome keys;
    const QByteArray full = test::readBytes(test::dataDir("full") + "Trans.Cfg");
    const QByteArray run = test::readBytes(test::dataDir("full") + "Run.Cfg");
    const auto whole = loadText(&run, &full);
    const size_t allObjects = collectAllObjects(*whole->root).size();
    // Loads every prefix of the fixture, from empty to whole; the <= bound includes the whole
    // file.
    for (qsizetype cut = 0; cut <= full.size(); ++cut) {
        const QByteArray part = full.left(cut);
        // The modulus cycles the Run.Cfg prefix through its own lengths 0..size. For example, with
        // a 100-byte Run.Cfg, cut 150 takes 150 % 101 = 49 bytes.
        const QByteArray runPart = run.left(cut % (run.size() + 1));
        const auto c = loadText(&runPart, &part);
        // A truncated file can lose objects but never gives more than the whole file does; ASSERT
        // stops at the first cut that breaks this and prints the cut.
        ASSERT_LE(collectAllObjects(*c->root).size(), allObjects) << cut;
    }
    // Run.Cfg does not change the tree's shape: the same Trans.Cfg loaded with and without it
    // gives the same labels, numbers and objects.
    EXPECT_EQ(shape(*loadText(nullptr, &full)->root), shape(*whole->root));
}

TEST(ConfigLoad, LoadingFromBytesMatchesLoadingFromFiles) {
    test::ScopedKeyHome keys;
    const QByteArray trans = test::readBytes(test::dataDir("full") + "Trans.Cfg");
    const QByteArray run = test::readBytes(test::dataDir("full") + "Run.Cfg");
    const auto fromFiles = loadDir(test::dataDir("full"));
    const auto fromBytes = loadText(&run, &trans);
    // The root labels are made equal before the dumps, so the comparison covers everything else.
    fromBytes->root->label = fromFiles->root->label;
    EXPECT_EQ(test::dumpTree(*fromBytes->root), test::dumpTree(*fromFiles->root));
    EXPECT_EQ(fromBytes->settings, fromFiles->settings);
}

// A configuration read ahead is taken by the load only while what it was read from
// is what the load would read: otherwise the load reads the files itself, and
// either way the result is a plain load's, messages included.
TEST(ConfigLoad, AReadAheadServesOnlyWhileItsFilesAreUnchanged) {
    const test::ScopedKeyHome keys;
    const QString label = QStringLiteral("Plan de synthèse");
    const Rect screen{0, 0, 1024, 600};
    // A protected secret that cannot be opened: the load has something to tell.
    QByteArray trans = test::readBytes(test::dataDir("full") + "Trans.Cfg");
    // The replacement needs the plain secret to be in the fixture; without it there would be no
    // message to compare.
    ASSERT_TRUE(trans.contains("secret-en-clair"));
    trans.replace("secret-en-clair", QByteArray(SecretBox::kProtectedPrefix) + "AAAA");
    const QByteArray run = test::readBytes(test::dataDir("full") + "Run.Cfg");
    // Small other contents, for the cases that write over a file or add one.
    const QByteArray otherTrans = R"({ "Libelle" : "Autre", "Ecran" : "0,0,800,480" })";
    const QByteArray otherRun = R"({ "ModeLanEedomus" : "Non" })";

    struct Case {
        const char* name;
        bool withRun;
        // Applied between the reading ahead and the load.
        std::function<void(const QString& dir, Rect& rect, QString& rootLabel)> change;
        // Whether the load is expected to adopt the read-ahead's root itself, checked by pointer.
        bool taken;
    };
    const auto write = [](const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(test::writeBytes(path, bytes));
    };
    // Writes a temporary file and renames it over the path, so the file is swapped for a new one
    // rather than written in place.
    const auto replace = [&](const QString& path, const QByteArray& bytes) {
        write(path + ".tmp", bytes);
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + ".tmp", path));
    };
    const Case cases[] = {
        {"unchanged", true, [](const QString&, Rect&, QString&) {}, true},
        {"no Run.Cfg, still none", false, [](const QString&, Rect&, QString&) {}, true},
        {"Trans.Cfg replaced by another of the same size", true,
         [&](const QString& dir, Rect&, QString&) {
             QByteArray same = trans;
             // Both words have six letters, so the file keeps its size; a check on size alone
             // would not see the change.
             same.replace("Maison", "Garage");
             replace(dir + "Trans.Cfg", same);
         },
         false},
        {"Trans.Cfg written over", true,
         [&](const QString& dir, Rect&, QString&) { write(dir + "Trans.Cfg", otherTrans); }, false},
        {"Trans.Cfg removed", true,
         [](const QString& dir, Rect&, QString&) { QFile::remove(dir + "Trans.Cfg"); }, false},
        {"Run.Cfg written over", true,
         [&](const QString& dir, Rect&, QString&) { write(dir + "Run.Cfg", otherRun); }, false},
        {"Run.Cfg created", false,
         [&](const QString& dir, Rect&, QString&) { write(dir + "Run.Cfg", otherRun); }, false},
        {"the key of the secrets created", true,
         [&](const QString&, Rect&, QString&) {
             ASSERT_TRUE(QDir().mkpath(keys.keyFolder()));
             // Creating the key file between the reading ahead and the load counts as a change.
             write(keys.keyFolder() + '/' + SecretBox::kKeyFileName, QByteArray(32, 'k'));
         },
         false},
        {"a save cut short, finished by the load", true,
         [&](const QString& dir, Rect&, QString&) {
             write(dir + ".vespin.lock", QByteArray());  // the folder was saved into
             // Pending files next to the lock stand for an unfinished save. The load completes
             // that save, so what it reads differs from what was read ahead.
             write(dir + "Trans.Cfg.pending", otherTrans);
             write(dir + "Run.Cfg.pending", otherRun);
         },
         false},
        {"another start rectangle", true,
         [](const QString&, Rect& rect, QString&) {
             // A start rectangle or root label other than the one the read-ahead was made with
             // also rules it out.
             rect = Rect{0, 0, 640, 480};
         },
         false},
        {"another root label", true,
         [](const QString&, Rect&, QString& rootLabel) { rootLabel = QStringLiteral("Racine"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString dir = folder.path() + '/';
        // Each case starts with no key file, since one case creates it and the key folder outlives
        // every temporary folder.
        QFile::remove(keys.keyFolder() + '/' + SecretBox::kKeyFileName);
        write(dir + "Trans.Cfg", trans);
        if (c.withRun) {
            write(dir + "Run.Cfg", run);
        }
        // Reads ahead with the same screen and label the load will get, unless the case changes
        // them.
        ConfigurationReadAhead ahead = readConfigurationAhead(dir, screen, label);
        ASSERT_TRUE(ahead.complete);
        ASSERT_TRUE(ahead.root);
        // Kept to tell, by pointer, whether the load took this very tree.
        const Plan* readRoot = ahead.root.get();
        Rect rect = screen;
        QString rootLabel = label;
        c.change(dir, rect, rootLabel);

        Loaded loaded;
        loaded.designRect = rect;
        loaded.root->label = rootLabel;
        // This overload takes the root by owning pointer, the read-ahead and a notifier, so it can
        // replace the root with the read-ahead's tree.
        EXPECT_EQ(loadConfiguration(dir, loaded.settings, loaded.designRect, loaded.root, &ahead,
                                    loaded.notify()),
                  LoadResult::Loaded);
        // A load that read the files itself made a new tree, so pointer equality shows whether the
        // read-ahead was adopted.
        EXPECT_EQ(loaded.root.get() == readRoot, c.taken);
        if (c.taken) {
            EXPECT_FALSE(loaded.notices.isEmpty()) << "the read-ahead's message is told";
        }

        // A plain load on the same folder, rectangle and label is the reference: tree, settings,
        // rectangle and notices must match it whether the read-ahead was taken or not.
        Loaded plain;
        plain.designRect = rect;
        plain.root->label = rootLabel;
        loadConfiguration(dir, plain.settings, plain.designRect, *plain.root, plain.notify());
        EXPECT_EQ(test::dumpTree(*loaded.root), test::dumpTree(*plain.root));
        EXPECT_EQ(loaded.settings, plain.settings);
        EXPECT_EQ(test::rectDump(loaded.designRect), test::rectDump(plain.designRect));
        EXPECT_EQ(loaded.notices, plain.notices);
    }
}

}  // namespace
}  // namespace vespin
