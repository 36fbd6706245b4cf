/*
 * Checks the ownership tree of Plan: how numberChildren numbers children, the back-references that
 * addChild and addObject set, takeObject, the order collectAllObjects uses, and full release on
 * destruction. Release is detected through a shared QString's reference count. Each plan, object
 * and value entry adds one reference to that count, and every one must be dropped when the root
 * goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "model/Plan.h"

namespace vespin {
namespace {

// A case lists the children's numbers before and after numberChildren. Its name also becomes the
// test name.
struct NumberingCase {
    const char* name;
    std::vector<int> before;
    std::vector<int> after;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const NumberingCase& numbering, std::ostream* out) {
    *out << numbering.name;
}

class NumberChildrenTest : public ::testing::TestWithParam<NumberingCase> {};

// Children are added in list order, and the after list is read back in that same order.
TEST_P(NumberChildrenTest, ReplacesOnlyZerosAboveTheHighestSibling) {
    Plan plan;
    for (int number : GetParam().before) {
        auto child = std::make_unique<Plan>();
        child->number = number;
        plan.addChild(std::move(child));
    }
    numberChildren(plan);
    std::vector<int> numbers;
    for (const auto& child : plan.children) {
        numbers.push_back(child->number);
    }
    EXPECT_EQ(numbers, GetParam().after);
}

// In {0,5,0}, the highest sibling is 5, so the zeros become 6 and then 7 in list order. In {-3,0},
// the highest starts at 0, so the negative number does not lower it and the zero becomes 1. Shared
// numbers are left as they are. The name lambda needs unique names made of identifier characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberChildrenTest,
    ::testing::Values(NumberingCase{"NoChildren", {}, {}},
                      NumberingCase{"ZerosGoAboveTheHighest", {0, 5, 0}, {6, 5, 7}},
                      NumberingCase{"HighestStartsAtZero", {-3, 0}, {-3, 1}},
                      NumberingCase{"AllNewInListOrder", {0, 0, 0}, {1, 2, 3}},
                      NumberingCase{"SharedNumbersAreKept", {4, 4, 0}, {4, 4, 5}},
                      NumberingCase{"NothingToNumber", {2, 9, 3}, {2, 9, 3}}),
    [](const ::testing::TestParamInfo<NumberingCase>& info) { return info.param.name; });

// addChild sets parent and addObject sets plan. root() follows parents up to the plan that has
// none. Null arguments return null and add nothing, so the root keeps just its one child.
TEST(PlanTest, AddSetsBackReferencesAndRootFollowsParents) {
    Plan root;
    Plan* child = root.addChild(std::make_unique<Plan>());
    Plan* grandChild = child->addChild(std::make_unique<Plan>());
    PlanObject* object = grandChild->addObject(std::make_unique<PlanObject>());

    EXPECT_EQ(root.parent, nullptr);
    EXPECT_EQ(child->parent, &root);
    EXPECT_EQ(grandChild->parent, child);
    EXPECT_EQ(object->plan, grandChild);
    EXPECT_EQ(grandChild->root(), &root);
    EXPECT_EQ(root.root(), &root);
    EXPECT_EQ(root.addChild(nullptr), nullptr);
    EXPECT_EQ(root.addObject(nullptr), nullptr);
    EXPECT_EQ(root.children.size(), 1u);
    EXPECT_TRUE(root.objects.empty());
}

// takeObject returns null, and leaves the list alone, for null or for an object of another plan.
// Taking an object hands over ownership, clears its plan, and keeps the remaining objects in
// order.
TEST(PlanTest, TakeObjectRemovesOnlyItsOwnObjects) {
    Plan plan;
    Plan other;
    PlanObject* first = plan.addObject(std::make_unique<PlanObject>());
    PlanObject* second = plan.addObject(std::make_unique<PlanObject>());
    PlanObject* elsewhere = other.addObject(std::make_unique<PlanObject>());

    EXPECT_EQ(plan.takeObject(elsewhere), nullptr);
    EXPECT_EQ(plan.takeObject(nullptr), nullptr);
    ASSERT_EQ(plan.objects.size(), 2u);

    std::unique_ptr<PlanObject> taken = plan.takeObject(first);
    ASSERT_EQ(taken.get(), first);
    EXPECT_EQ(taken->plan, nullptr);
    ASSERT_EQ(plan.objects.size(), 1u);
    EXPECT_EQ(plan.objects.front().get(), second);

    // Moving the object to another plan re-points it.
    other.addObject(std::move(taken));
    // The raw pointer stays valid because ownership was moved, not the object destroyed.
    EXPECT_EQ(first->plan, &other);
    EXPECT_EQ(other.objects.back().get(), first);
}

TEST(PlanTest, CollectAllObjectsWalksDepthFirst) {
    //  root: a b
    //    one: c
    //      deep: d
    //    empty
    //    two: e f
    Plan root;
    // The expected order is pre-order. A plan's own objects come first, then each child's subtree
    // in child order: a b c d e f.
    std::vector<PlanObject*> expected;
    auto add = [&expected](Plan& plan) {
        expected.push_back(plan.addObject(std::make_unique<PlanObject>()));
    };
    add(root);
    add(root);
    Plan* one = root.addChild(std::make_unique<Plan>());
    add(*one);
    Plan* deep = one->addChild(std::make_unique<Plan>());
    add(*deep);
    root.addChild(std::make_unique<Plan>());
    Plan* two = root.addChild(std::make_unique<Plan>());
    add(*two);
    add(*two);

    EXPECT_EQ(collectAllObjects(root), expected);
    // children[1] is the empty plan. Its result holds nothing, even though its siblings have
    // objects.
    EXPECT_TRUE(collectAllObjects(*root.children[1]).empty());
}

// Every plan, object and value entry of the tree holds one reference to the same
// text: when the tree is gone, only the probe's own reference may remain.
TEST(PlanTest, DestroyingTheRootReleasesEveryPlanObjectAndValueEntry) {
    QString probe = QString::fromLatin1("probe text");  // heap data, counted
    // This reads the shared data's reference count through Qt's private data pointers. Each
    // assignment of probe to a label or text shares the data and adds one.
    auto references = [&probe] { return probe.data_ptr()->d_ptr()->ref_.loadRelaxed(); };
    ASSERT_EQ(references(), 1);

    int holders = 0;
    auto root = std::make_unique<Plan>();
    std::vector<Plan*> plans{root.get()};
    // Parent index i/3 gives the root and its first three children three children each, for 13
    // plans. With three objects per plan and two entries per object, the holders come to 13 + 39 +
    // 78 = 130.
    for (int i = 0; i < 12; ++i) {
        Plan* parent = plans[static_cast<size_t>(i / 3)];
        plans.push_back(parent->addChild(std::make_unique<Plan>()));
    }
    for (Plan* plan : plans) {
        plan->label = probe;
        ++holders;
        for (int i = 0; i < 3; ++i) {
            auto object = std::make_unique<PlanObject>();
            object->label = probe;
            ++holders;
            for (int v = 0; v < 2; ++v) {
                auto entry = std::make_unique<ValueEntry>();
                entry->text = probe;
                object->values.push_back(std::move(entry));
                ++holders;
            }
            plan->addObject(std::move(object));
        }
    }
    // The walk must reach every one of the 39 objects, and the count must read 131 before the tree
    // is destroyed.
    ASSERT_EQ(collectAllObjects(*root).size(), plans.size() * 3);
    ASSERT_EQ(references(), 1 + holders);

    // The count returns to 1 only if destroying the root frees every nested plan, object and entry
    // it owns.
    root.reset();
    EXPECT_EQ(references(), 1);
}

}  // namespace
}  // namespace vespin
