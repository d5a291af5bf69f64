// Which label names which control, from where they stand alone: a table of
// small layouts, each with the label every control is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/LabelPairing.h"

namespace {

// Runs each small layout of rectangles through PairLabels and compares two index lists with the
// expected ones: the label each item is given and the frame each item stands in. kLine is the line
// height passed with every layout, and it bounds how far above a control its label may be. A label
// at y 10 with height 8 ends at 18, so a control at 20 is paired over a gap of 2, while one at 27
// is not, over a gap of 9.
constexpr int kLine = 8;

PairItem L(int x, int y, int cx, int cy) { return {PairKind::Label, {x, y, cx, cy}}; }
PairItem E(int x, int y, int cx, int cy) { return {PairKind::Unnamed, {x, y, cx, cy}}; }
PairItem B(int x, int y, int cx, int cy) { return {PairKind::Other, {x, y, cx, cy}}; }
PairItem G(int x, int y, int cx, int cy) { return {PairKind::Group, {x, y, cx, cy}}; }
PairItem H(int x, int y, int cx, int cy) { return {PairKind::Hidden, {x, y, cx, cy}}; }

// Indices in both lists are positions in items, so adding or reordering an item means renumbering
// them.
struct PairCase {
  const char* name;
  std::vector<PairItem> items;
  std::vector<int> label;  // for each item, the label it gets, or -1
  std::vector<int> group;  // empty: no item is framed
};

class LabelPairingTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(LabelPairingTest, GivesEachControlTheLabelBesideIt) {
  const PairCase& c = GetParam();
  const Pairing p = PairLabels(c.items, kLine);
  EXPECT_EQ(p.label, c.label);
  // An empty group list is widened to one -1 per item, because the returned vector has an entry
  // for every item and an empty vector would not equal it.
  EXPECT_EQ(p.group, c.group.empty() ? std::vector<int>(c.items.size(), -1) : c.group);
}

// In SameLineBeforeAbove the control at y 9 has label 0 ending at 8 just above it and label 1
// beside it, and label 1 wins. In NestedFrames the control gets frame 1, the inner one, and the
// two equal outer frames do not frame each other.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LabelPairingTest,
    ::testing::Values(
        PairCase{"LeftOnTheSameLine", {L(10, 10, 30, 8), E(45, 8, 50, 12)}, {-1, 0}, {}},
        PairCase{"FarLeftWithNothingBetween", {L(10, 10, 30, 8), E(120, 8, 50, 12)}, {-1, 0}, {}},
        PairCase{"JustAbove", {L(10, 10, 30, 8), E(10, 20, 50, 12)}, {-1, 0}, {}},
        PairCase{"MoreThanALineAbove", {L(10, 10, 30, 8), E(10, 27, 50, 12)}, {-1, -1}, {}},
        PairCase{"AboveButFarToTheRight", {L(80, 10, 30, 8), E(10, 20, 50, 12)}, {-1, -1}, {}},
        PairCase{"RightOfTheControl", {E(10, 8, 50, 12), L(65, 10, 30, 8)}, {-1, -1}, {}},
        PairCase{"AButtonBetween", {L(10, 10, 30, 8), B(45, 8, 20, 12), E(70, 8, 50, 12)}, {-1, -1, -1}, {}},
        PairCase{"AControlBetweenTakesTheLabel", {L(10, 10, 30, 8), E(45, 8, 20, 12), E(70, 8, 50, 12)},
                 {-1, 0, -1}, {}},
        PairCase{"SameLineBeforeAbove", {L(50, 0, 30, 8), L(10, 10, 30, 8), E(50, 9, 40, 12)}, {-1, -1, 1}, {}},
        PairCase{"OneLabelNamesOneControl", {L(10, 10, 30, 8), E(45, 8, 50, 12), E(10, 20, 30, 12)},
                 {-1, 0, -1}, {}},
        // The options dialog's two number fields, in its template order:
        // each label comes just before the other field.
        PairCase{"ByPlaceNotByOrder",
                 {L(31, 128, 37, 8), E(82, 63, 49, 12), L(25, 65, 56, 8), E(114, 125, 50, 12)},
                 {-1, 2, -1, 0},
                 {}},
        PairCase{"AFrameBetween", {L(20, 80, 30, 8), G(15, 86, 100, 40), E(20, 92, 50, 12)}, {-1, -1, -1},
                 {-1, -1, 1}},
        PairCase{"BothInTheFrame", {G(0, 0, 100, 50), L(10, 20, 30, 8), E(45, 18, 40, 12)}, {-1, -1, 1},
                 {-1, 0, 0}},
        PairCase{"HiddenPlayNoPart", {L(10, 10, 30, 8), H(45, 8, 50, 12), H(5, 10, 30, 8), E(45, 30, 50, 12)},
                 {-1, -1, -1, -1},
                 {}},
        PairCase{"NestedFrames", {G(0, 0, 100, 100), G(10, 10, 50, 50), E(20, 20, 10, 10), G(0, 0, 100, 100)},
                 {-1, -1, -1, -1},
                 {-1, 0, 1, -1}}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

}  // namespace
