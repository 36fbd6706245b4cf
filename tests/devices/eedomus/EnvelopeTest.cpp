#include <gtest/gtest.h>

#include "ChunkStream.h"
#include "devices/eedomus/EedomusStatePoller.h"
#include "devices/eedomus/PeripheralCatalogue.h"
#include "devices/eedomus/ValueLists.h"

namespace vespin {
namespace {

// The answers as the controller writes them, read through small chunks so that
// symbols straddle the stream's blocks.
PeripheralCatalogue catalogueOf(const QByteArray& answer) {
    test::ChunkStream stream(answer, 7);
    return readPeripheralList(stream);
}

struct CatalogueCase {
    const char* name;
    const char* answer;
    std::vector<int> ids;  // in answer order
};

void PrintTo(const CatalogueCase& c, std::ostream* os) {
    *os << c.name;
}

class EnvelopeCases : public testing::TestWithParam<CatalogueCase> {};

TEST_P(EnvelopeCases, TakesWhatTheEnvelopeAccepts) {
    const CatalogueCase& c = GetParam();
    std::vector<int> ids;
    for (const PeripheralRecord& r : catalogueOf(c.answer)) {
        ids.push_back(r.periphId);
    }
    EXPECT_EQ(ids, c.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Eedomus, EnvelopeCases,
    testing::Values(
        CatalogueCase{"accepted",
                      R"({"success": 1, "body": [{"periph_id": "1", "name": "A"},
                     {"periph_id": "2", "name": "B"}]})",
                      {1, 2}},
        CatalogueCase{
            "quoted success", R"({"success": "1", "body": [{"periph_id": 3, "name": "C"}]})", {3}},
        CatalogueCase{"success 0 takes nothing",
                      R"({"success": 0, "body": [{"periph_id": "1", "name": "A"}]})",
                      {}},
        CatalogueCase{"success true is not 1",
                      R"({"success": true, "body": [{"periph_id": "1", "name": "A"}]})",
                      {}},
        CatalogueCase{"success 01 is not 1",
                      R"({"success": "01", "body": [{"periph_id": "1", "name": "A"}]})",
                      {}},
        CatalogueCase{
            "no success pair is accepted", R"({"body": [{"periph_id": "4", "name": "D"}]})", {4}},
        CatalogueCase{"one peripheral: body is an object",
                      R"({"success": 1, "body": {"periph_id": "5", "name": "E"}})",
                      {5}},
        CatalogueCase{"not json", "<html><body>502 Bad Gateway</body></html>", {}},
        CatalogueCase{"array at the top", R"([{"periph_id": "1", "name": "A"}])", {}},
        CatalogueCase{
            "cut inside an element keeps the complete ones",
            R"({"success": 1, "body": [{"periph_id": "1", "name": "A"}, {"periph_id": "2", "na)",
            {1}},
        CatalogueCase{"nested containers in an element are skipped",
                      R"({"success": 1, "body": [{"periph_id": "6", "room": {"id": 1, "x": ["1"]},
                      "name": "F", "tags": ["a", "b"]}, {"periph_id": "7", "name": "G"}]})",
                      {6, 7}},
        CatalogueCase{"elements that are not objects are skipped",
                      R"({"success": 1, "body": ["text", {"periph_id": "8", "name": "H"}]})",
                      {8}},
        CatalogueCase{"names compared folded",
                      R"({"SUCCESS": 1, "body": [{"PERIPH_ID": "9", "Name": "I"}]})",
                      {9}}));

TEST(PeripheralCatalogue, RecordsNeedANumberAndANameAndSortByCharacterCodes) {
    PeripheralCatalogue c = catalogueOf(QByteArray(R"({"success": 1, "body": [
        {"periph_id": "10", "name": "Volet", "value_type": "LIST"},
        {"periph_id": "00123", "name": "Lampe", "value_type": "List"},
        {"periph_id": " 1 2 3 ", "name": "Alarme", "value_type": "list "},
        {"periph_id": "11", "name": "lampe"},
        {"periph_id": "12", "name": "Éclairage", "value_type": "float"},
        {"periph_id": "0", "name": "Zéro"},
        {"periph_id": "abc", "name": "Pas un nombre"},
        {"periph_id": "13", "name": ""}]})")
                                            .replace("É", "\xC9")
                                            .replace("é", "\xE9"));
    sortCatalogue(c);
    const PeripheralCatalogue expected{
        {123, QStringLiteral("Alarme"), false},   {123, QStringLiteral("Lampe"), true},
        {10, QStringLiteral("Volet"), true},      {11, QStringLiteral("lampe"), false},
        {12, QStringLiteral("Éclairage"), false},
    };
    EXPECT_EQ(c, expected);
}

struct Posted {
    std::vector<ValueUpdate> updates;
    EedomusStatePoller::Post post() {
        return [this](ValueUpdate u) { updates.push_back(std::move(u)); };
    }
};

PublishedObject eedomusObject(uint64_t uid, int periph, double value = noValue) {
    PublishedObject o;
    o.ref = {uid, 1};
    o.nature = ObjectNature::Eedomus;
    o.eedomusPeriphId = periph;
    o.value = value;
    return o;
}

TEST(StateAnswer, ValuesAreReadTolerantlyAndOnlyIdentifiedElementsCount) {
    PublishedSnapshot snapshot;
    snapshot.generation = 1;
    snapshot.objects = {eedomusObject(1, 5), eedomusObject(2, 6), eedomusObject(3, 7)};
    test::ChunkStream answer(R"({"success": 1, "body": [
        {"periph_id": "5", "last_value": "21,5", "last_value_text": "21,5 degres"},
        {"periph_id": "6", "last_value": ""},
        {"last_value": "99"}]})",
                             5);
    EedomusStatePoller poller;
    Posted posted;
    poller.readAnswer(answer, snapshot, {}, posted.post());
    ASSERT_EQ(posted.updates.size(), 2u);
    EXPECT_EQ(posted.updates[0].object.uid, 1u);
    EXPECT_DOUBLE_EQ(posted.updates[0].value, 21.5);
    EXPECT_EQ(posted.updates[0].text, QStringLiteral("21,5 degres"));
    EXPECT_EQ(posted.updates[1].object.uid, 2u);
    EXPECT_DOUBLE_EQ(posted.updates[1].value, 0.0);
}

TEST(StateAnswer, CancellationStopsReadingAndPosting) {
    PublishedSnapshot snapshot;
    snapshot.objects = {eedomusObject(1, 5), eedomusObject(2, 6)};
    test::ChunkStream answer(R"({"success": 1, "body": [{"periph_id": "5", "last_value": "1"},
        {"periph_id": "6", "last_value": "2"}]})");
    EedomusStatePoller poller;
    Posted posted;
    bool cancelled = false;
    poller.readAnswer(
        answer, snapshot, [&] { return cancelled; },
        [&](ValueUpdate u) {
            posted.updates.push_back(std::move(u));
            cancelled = true;  // the view starts loading after the first post
        });
    EXPECT_EQ(posted.updates.size(), 1u);
}

TEST(ValueListAnswer, ElementsComeFromArraysInsideTheTopLevelObjects) {
    test::ChunkStream answer(R"({"success": 1, "body": {"periph_id": "3", "values": [
        {"value": "100", "description": "On", "icon": "on.png"},
        {"description": "Sans valeur", "icon": "x.png", "extra": {"a": 1}},
        {"value": "0", "description": "Off", "icon": "off.png"}], "other": [{"value": "7"}]},
        "stray": [{"value": "8"}]})",
                             3);
    const std::vector<ValueListItem> expected{
        {100, QStringLiteral("On"), QStringLiteral("on.png")},
        {0, QStringLiteral("Sans valeur"), QStringLiteral("x.png")},
        {0, QStringLiteral("Off"), QStringLiteral("off.png")},
        {7, QString(), QString()},
    };
    EXPECT_EQ(readValueListAnswer(answer), expected);
}

TEST(ValueListAnswer, AnObjectWithoutArrayGivesNothing) {
    test::ChunkStream answer(R"({"success": 1, "body": {"periph_id": "3"}})");
    EXPECT_TRUE(readValueListAnswer(answer).empty());
}

}  // namespace
}  // namespace vespin
