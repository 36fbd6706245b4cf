#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SimProcess.h"
#include "devices/common/HttpSession.h"
#include "devices/eedomus/ValueLists.h"

namespace vespin {
namespace {

using test::SimProcess;

const QString kPeripherals = QStringLiteral(R"([
    {"id": 21, "name": "Prise", "valueType": "list", "value": 0, "values": [
        {"value": 100, "description": "On", "icon": "on.png"},
        {"value": 0, "description": "Off", "icon": "off.png"}]},
    {"id": 22, "name": "Piège", "valueType": "list", "value": 0, "values": [
        {"value": 1, "description": "Chemin", "icon": "../evil.png"},
        {"value": 2, "description": "Dossier", "icon": "sub/x.png"},
        {"value": 3, "description": "Lecteur", "icon": "C:x.png"},
        {"value": 4, "description": "Points", "icon": ".."},
        {"value": 5, "description": "Sans icône"},
        {"value": 6, "description": "Absente", "icon": "missing.png"},
        {"value": 7, "description": "Bonne", "icon": "ok.png"}]},
    {"id": 23, "name": "Capteur", "value": 3, "values": [
        {"value": 1, "description": "Jamais", "icon": "never.png"}]}])");
const QString kIcons =
    QStringLiteral(R"({"on.png": "#ffd700", "off.png": "#555555", "ok.png": "#00aa00",
                       "never.png": "#123456"})");

PeripheralCatalogue catalogueOf(std::initializer_list<std::pair<int, bool>> records) {
    PeripheralCatalogue catalogue;
    for (const auto& [id, list] : records) {
        catalogue.push_back({id, QStringLiteral("p%1").arg(id), list});
    }
    return catalogue;
}

std::unique_ptr<PlanObject> eedomusObject(int periph) {
    auto object = std::make_unique<PlanObject>();
    object->nature = ObjectNature::Eedomus;
    object->eedomusPeriphId = periph;
    return object;
}

QList<int> valuesOf(const PlanObject& object) {
    QList<int> values;
    for (const auto& entry : object.values) {
        values << entry->value;
    }
    return values;
}

int iconRequests(const SimProcess& sim) {
    int count = 0;
    for (const QString& line : sim.requests()) {
        count += line.contains(QLatin1String("/img/mdm/01/")) ? 1 : 0;
    }
    return count;
}

TEST(ValueLists, ListsAreSortedAndIconsDownloadedOnce) {
    SimProcess sim(test::simState(kPeripherals, QStringLiteral("[]"), kIcons));
    ASSERT_TRUE(sim.started());
    QTemporaryDir icons;
    const PeripheralCatalogue catalogue = catalogueOf({{21, true}, {23, false}});
    HttpSession session;

    for (int load = 0; load < 2; ++load) {
        auto prise = eedomusObject(21);
        auto capteur = eedomusObject(23);  // not list-valued: no request
        auto unknown = eedomusObject(99);  // not in the catalogue: no request
        loadValueLists({prise.get(), capteur.get(), unknown.get()}, catalogue, sim.settings(),
                       icons.path(), session);
        EXPECT_EQ(valuesOf(*prise), (QList<int>{0, 100}));
        EXPECT_EQ(prise->values[0]->text, QStringLiteral("Off"));
        EXPECT_TRUE(prise->values[0]->icon.loaded);
        EXPECT_TRUE(capteur->values.empty());
    }
    EXPECT_EQ(iconRequests(sim), 2);  // on.png and off.png, on the first load only
    const QStringList lists = sim.requests().filter(QStringLiteral("periph.value_list"));
    EXPECT_EQ(lists, (QStringList{2, QStringLiteral("eedomus /api/get?action=periph.value_list&"
                                                    "api_user=demo&api_secret=demo-secret&"
                                                    "periph_id=21")}));
    EXPECT_TRUE(QFile::exists(QDir(icons.path()).filePath(QStringLiteral("on.png"))));
}

// Installations show the same few icons on many peripherals: each file is decoded
// once per load, not once per list that shows it.
TEST(ValueLists, ListsShowingTheSameIconShareItsPixels) {
    const QString peripherals = QStringLiteral(R"([
        {"id": 31, "name": "Salon", "valueType": "list", "value": 0, "values": [
            {"value": 100, "description": "On", "icon": "on.png"},
            {"value": 0, "description": "Off", "icon": "off.png"}]},
        {"id": 32, "name": "Cuisine", "valueType": "list", "value": 0, "values": [
            {"value": 100, "description": "Allumée", "icon": "on.png"}]}])");
    SimProcess sim(test::simState(peripherals, QStringLiteral("[]"), kIcons));
    ASSERT_TRUE(sim.started());
    QTemporaryDir icons;
    HttpSession session;
    auto salon = eedomusObject(31);
    auto cuisine = eedomusObject(32);
    loadValueLists({salon.get(), cuisine.get()}, catalogueOf({{31, true}, {32, true}}),
                   sim.settings(), icons.path(), session);
    ASSERT_EQ(valuesOf(*salon), (QList<int>{0, 100}));
    ASSERT_EQ(valuesOf(*cuisine), (QList<int>{100}));
    const QImage& on = salon->values[1]->icon.bitmap.image();
    ASSERT_FALSE(on.isNull());
    EXPECT_EQ(&cuisine->values[0]->icon.bitmap.image(), &on);
    EXPECT_TRUE(cuisine->values[0]->icon.loaded);
    EXPECT_NE(&salon->values[0]->icon.bitmap.image(), &on);  // off.png has its own
}

TEST(ValueLists, IconNamesThatAreNotPlainFileNamesAreNeverUsed) {
    SimProcess sim(test::simState(kPeripherals, QStringLiteral("[]"), kIcons));
    ASSERT_TRUE(sim.started());
    QTemporaryDir root;
    const QString iconFolder = QDir(root.path()).filePath(QStringLiteral("icons"));
    ASSERT_TRUE(QDir().mkpath(iconFolder));
    auto piege = eedomusObject(22);
    HttpSession session;
    loadValueLists({piege.get()}, catalogueOf({{22, true}}), sim.settings(), iconFolder, session);

    // Only the plain, available icon stays; the missing one (the server answers
    // 404) is left out and leaves no file, so the next loading tries again.
    EXPECT_EQ(valuesOf(*piege), QList<int>{7});
    QStringList icons;
    for (const QString& line : sim.requests().filter(QStringLiteral("/img/mdm/01/"))) {
        icons << line.section(u'/', -1);
    }
    EXPECT_EQ(icons, (QStringList{"missing.png", "ok.png"}));
    EXPECT_FALSE(QFile::exists(QDir(root.path()).filePath(QStringLiteral("evil.png"))));
    EXPECT_EQ(QDir(iconFolder).entryList(QDir::Files), QStringList{"ok.png"});
}

TEST(ValueLists, PlainIconNames) {
    for (const char* good : {"a.png", "lampe on.png", ".hidden", "a..b"}) {
        EXPECT_TRUE(isPlainIconName(QString::fromLatin1(good))) << good;
    }
    for (const char* bad : {"", ".", "...", "a/b.png", "a\\b.png", "c:x.png", "*.png", "a?.png"}) {
        EXPECT_FALSE(isPlainIconName(QString::fromLatin1(bad))) << bad;
    }
}

TEST(ValueLists, SortKeysAreFiveCharacterTexts) {
    struct Case {
        QList<int> input;
        QList<int> sorted;
    };
    const Case cases[] = {
        {{100, 50, 5}, {5, 50, 100}},
        {{99999, 123456}, {123456, 99999}},
        {{0, -5, -50}, {-50, -5, 0}},
    };
    for (const Case& c : cases) {
        PlanObject object;
        for (int v : c.input) {
            auto entry = std::make_unique<ValueEntry>();
            entry->value = v;
            object.values.push_back(std::move(entry));
        }
        sortValueEntries(object.values);
        EXPECT_EQ(valuesOf(object), c.sorted);
    }
}

std::vector<std::unique_ptr<ValueEntry>> entries(int count) {
    std::vector<std::unique_ptr<ValueEntry>> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(std::make_unique<ValueEntry>());
        values.back()->value = i;
    }
    return values;
}

TEST(ValuePopup, FiveEntriesOn1024PixelsMakeOneCentredRow) {
    const auto values = entries(5);
    const Rect client{0, 0, 1024, 768};
    const ValuePopupLayout layout = layoutValuePopup(values, client);
    ASSERT_EQ(layout.cells.size(), values.size());
    for (size_t i = 0; i < layout.cells.size(); ++i) {
        const Rect& cell = layout.cells[i];
        EXPECT_EQ(cell.width(), 75);
        EXPECT_EQ(cell.height(), 75);
        EXPECT_EQ(cell.top, layout.cells[0].top);
        if (i > 0) {
            EXPECT_EQ(cell.left - layout.cells[i - 1].left, 90);
        }
    }
    // Centred: the row and its caption band around the client's centre, the frame
    // 15 pixels outside them.
    const Rect& first = layout.cells.front();
    const Rect& last = layout.cells.back();
    EXPECT_EQ((first.left + last.right) / 2, 512);
    EXPECT_EQ((first.top + first.bottom + 25) / 2, 384);
    EXPECT_EQ(layout.frame,
              (Rect{first.left - 15, first.top - 15, last.right + 15, last.bottom + 25 + 15}));
}

TEST(ValuePopup, RowsWrapAtTheLimitAndAnEmptyListIsASmallFrame) {
    const auto values = entries(3);
    // Limit 100: one cell per row, rows 115 apart.
    const ValuePopupLayout layout = layoutValuePopup(values, Rect{0, 0, 300, 600});
    ASSERT_EQ(layout.cells.size(), 3u);
    EXPECT_EQ(layout.cells[1].top - layout.cells[0].top, 115);
    EXPECT_EQ(layout.cells[2].left, layout.cells[0].left);

    const std::vector<std::unique_ptr<ValueEntry>> none;
    const ValuePopupLayout empty = layoutValuePopup(none, Rect{0, 0, 1024, 768});
    EXPECT_TRUE(empty.cells.empty());
    EXPECT_EQ(empty.frame, (Rect{512 - 15, 384 - 15, 512 + 15, 384 + 15}));
}

TEST(ValuePopup, APressPicksTheCellItsMarginOrItsCaption) {
    const auto values = entries(5);
    const ValuePopupLayout layout = layoutValuePopup(values, Rect{0, 0, 1024, 768});
    ASSERT_EQ(layout.cells.size(), 5u);
    const Rect c = layout.cells[2];
    struct Case {
        const char* name;
        int x, y;
        int expected;  // value picked, -1 for none
    };
    const Case cases[] = {
        {"centre", c.left + 30, c.top + 30, 2},
        {"left margin", c.left - 7, c.top + 10, 2},
        {"beyond the left margin", c.left - 8, c.top + 10, -1},
        {"top margin", c.left + 10, c.top - 7, 2},
        {"right margin", c.right + 6, c.top + 10, 2},
        {"caption band", c.left + 10, c.bottom + 24, 2},
        {"below the caption", c.left + 10, c.bottom + 25, -1},
        {"far away", 5, 5, -1},
    };
    for (const Case& t : cases) {
        const ValueEntry* picked = pickPopupValue(values, layout, t.x, t.y);
        EXPECT_EQ(picked ? picked->value : -1, t.expected) << t.name;
    }
}

// A layout and a value list of different lengths (the list changed after the
// layout was made) pair cells and values in order up to the shorter: a press on a
// cell with no value, or where a value without a cell would lie, picks nothing.
TEST(ValuePopup, APressBeyondTheShorterOfCellsAndValuesPicksNothing) {
    const ValuePopupLayout fiveCells = layoutValuePopup(entries(5), Rect{0, 0, 1024, 768});
    ASSERT_EQ(fiveCells.cells.size(), 5u);
    const auto twoValues = entries(2);
    for (size_t i = 0; i < fiveCells.cells.size(); ++i) {
        const Rect& c = fiveCells.cells[i];
        const ValueEntry* picked = pickPopupValue(twoValues, fiveCells, c.left + 30, c.top + 30);
        EXPECT_EQ(picked ? picked->value : -1, i < 2 ? int(i) : -1) << "cell " << i;
    }

    const auto fiveValues = entries(5);
    ValuePopupLayout twoCells = fiveCells;
    twoCells.cells.resize(2);
    const Rect& fourth = fiveCells.cells[3];
    EXPECT_EQ(pickPopupValue(fiveValues, twoCells, fourth.left + 30, fourth.top + 30), nullptr);
    const ValueEntry* second = pickPopupValue(fiveValues, twoCells, fiveCells.cells[1].left + 30,
                                              fiveCells.cells[1].top + 30);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 1);
}

}  // namespace
}  // namespace vespin
