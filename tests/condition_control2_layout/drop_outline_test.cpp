// Text dropped on operand figures, and the outlines of branch openings and
// closings, of the version-1/2 control.
#include <gtest/gtest.h>

#include "condition/control2/layout/kop_figures.h"
#include "tests/condition_control2_layout/layout_test_support.h"

namespace drop_outline_test {

using namespace pel2;
using namespace pel2::test;

// Drop data with text (or without), readable or failing.
class FakeDrop final : public IDropData {
 public:
  // By default the drop offers readable text, so a test switches off just the one thing it is
  // about. The two flags are independent: text can be offered and still fail to be read.
  bool offers = true;
  bool readable = true;
  std::string bytes;
  bool OffersText() const override { return offers; }
  // A failed read leaves out untouched. A successful one hands over the bytes whole, zeros
  // included, so any cutting seen in a test is done by the figure.
  bool ReadText(std::string& out) const override {
    if (!readable) return false;
    out = bytes;
    return true;
  }
};

// The member order matters: contact is made from net while the fixture is being built, so net has
// to be declared before it.
struct DropFixture {
  Measured m;
  Net net;
  FakeElement* contact = net.Contact("E1.0");
  // Gives the caller a new figure that works on the fixture's own operand and control, so the
  // fixture must outlive it. The tests declare the figure after the fixture, which destroys it
  // first.
  std::unique_ptr<CGrOperand> figure() {
    return std::make_unique<CGrOperand>(0, 0, El(contact->operand), m.info, &m.control, kOperandCentre, true, false,
                                        false);
  }
};

struct DropCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and reach the case's
  // objects only through the two references.
  void (*prepare)(DropFixture&, FakeDrop&);
  DWORD effect;
  bool accepted;
};

TEST(LegacyOperandDrop, TextIsTakenOnlyWhereTheOperandMayChange) {
  // The first row is the accepted baseline. Each refused row departs from it in a single
  // condition, so a failure points to that condition.
  const DropCase cases[] = {
      {"editable operand, copy, text offered", [](DropFixture&, FakeDrop&) {}, kDropEffectCopy, true},
      {"copy among other effects", [](DropFixture&, FakeDrop&) {}, kDropEffectCopy | 2, true},
      {"move only", [](DropFixture&, FakeDrop&) {}, 2, false},
      {"operand not editable", [](DropFixture& f, FakeDrop&) { f.contact->operand->editable = false; },
       kDropEffectCopy, false},
      {"not a real operand", [](DropFixture& f, FakeDrop&) { f.contact->operand->realOperand = false; },
       kDropEffectCopy, false},
      {"control locked", [](DropFixture& f, FakeDrop&) { f.m.control.locked = true; }, kDropEffectCopy, false},
      {"operands locked", [](DropFixture& f, FakeDrop&) { f.m.control.operandsLocked = true; }, kDropEffectCopy,
       false},
      {"online", [](DropFixture& f, FakeDrop&) { f.m.control.settings.online = true; }, kDropEffectCopy, false},
      {"printing", [](DropFixture& f, FakeDrop&) { f.m.control.settings.printing = true; }, kDropEffectCopy, false},
      {"no text offered", [](DropFixture&, FakeDrop& d) { d.offers = false; }, kDropEffectCopy, false},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    DropFixture f;
    FakeDrop drop;
    drop.bytes = "M2.5";
    // The case's changes are made before the figure is built, so they hold both for its
    // construction and for the two calls below.
    c.prepare(f, drop);
    auto fig = f.figure();
    EXPECT_EQ(fig->QueryDragData(drop, 0, c.effect), c.accepted);
    EXPECT_EQ(fig->RenderDragData(drop, 0, c.effect), c.accepted);
    // Checked after both calls: a refused case must still show the fixture's E1.0, which proves
    // that neither call wrote to the operand.
    EXPECT_EQ(f.contact->operand->absolute, c.accepted ? "M2.5" : "E1.0");
  }
}

TEST(LegacyOperandDrop, DroppedTextIsCutAndConvertedFromTheAnsiCodePage) {
  struct TextCase {
    const char* name;
    std::string bytes;
    std::string taken;
  };
  // The first row gives its length, 4 + 1 + 4 = 9, because a string built from the bare literal
  // would end at the zero and leave nothing to cut. The rows of 130 and 100 bytes lie beyond and
  // exactly on the limit.
  const TextCase cases[] = {
      {"ends at its zero", std::string("E2.0\0junk", 9), "E2.0"},
      {"at most 100 bytes", std::string(130, 'A'), std::string(100, 'A')},
      {"exactly 100 bytes", std::string(100, 'B'), std::string(100, 'B')},
      {"ANSI letters", "Zustand \xE4\xF6\xFC", "Zustand \xE4\xF6\xFC"},
      {"empty text is set as empty", "", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    DropFixture f;
    FakeDrop drop;
    drop.bytes = c.bytes;
    auto fig = f.figure();
    EXPECT_TRUE(fig->RenderDragData(drop, 0, kDropEffectCopy));
    EXPECT_EQ(f.contact->operand->absolute, c.taken);
  }
}

TEST(LegacyOperandDrop, UnreadableDataLeavesTheOperandAlone) {
  DropFixture f;
  FakeDrop drop;
  drop.readable = false;
  drop.bytes = "M2.5";
  auto fig = f.figure();
  // The query goes by the offer alone and still accepts; the failure shows only when the text is
  // fetched.
  EXPECT_TRUE(fig->QueryDragData(drop, 0, kDropEffectCopy));
  EXPECT_FALSE(fig->RenderDragData(drop, 0, kDropEffectCopy));
  EXPECT_EQ(f.contact->operand->absolute, "E1.0");
  // other figures take no drops
  CGrKopStart start(El(f.net.Make(zemKOPStartElement)), &f.m.control, 0, 0);
  // The drop still offers text here, so the refusal comes from the kind of figure.
  EXPECT_FALSE(start.QueryDragData(drop, 0, kDropEffectCopy));
  EXPECT_FALSE(start.RenderDragData(drop, 0, kDropEffectCopy));
}

// One opening or closing of 50 x 100 at (100, 0) (widened as in a level
// that ends at an open branch) with its rail at 60, and the links that
// shape it.
struct OrCase {
  const char* name;
  bool opening, left, up, down;
  // Corners run clockwise on the screen, y growing downwards, from the upper left one of the band
  // or bar. The last is joined to the first without being repeated.
  std::vector<CPoint> outline;
};

TEST(LegacyLadOr, OutlineFollowsBarAndBand) {
  // Opening: bar x 100..120; closing: bar x 130..150.
  // Band: rail 60 +- 25 = 35..85. Bar: from the top 0 with an upper
  // neighbour (else 35) down to the bottom 100 when it goes on (else 85).
  const OrCase cases[] = {
      {"lone opening: the bar's band only", true, false, false, false, {{100, 35}, {120, 35}, {120, 85}, {100, 85}}},
      {"opening with left neighbour and lower opening",
       true,
       true,
       false,
       true,
       {{100, 35}, {150, 35}, {150, 85}, {120, 85}, {120, 100}, {100, 100}}},
      {"lower opening with upper and lower neighbours", true, false, true, true,
       {{100, 0}, {120, 0}, {120, 100}, {100, 100}}},
      {"opening in the middle of a stack with a left neighbour",
       true,
       true,
       true,
       true,
       {{100, 0}, {120, 0}, {120, 35}, {150, 35}, {150, 85}, {120, 85}, {120, 100}, {100, 100}}},
      {"upper closing with a closing below",
       false,
       true,
       false,
       true,
       {{100, 35}, {150, 35}, {150, 100}, {130, 100}, {130, 85}, {100, 85}}},
      {"lowest closing", false, true, true, false, {{100, 35}, {130, 35}, {130, 0}, {150, 0}, {150, 85}, {100, 85}}},
  };
  for (const OrCase& c : cases) {
    SCOPED_TRACE(c.name);
    Measured m;
    Net net;
    FakeElement* e = net.Make(c.opening ? zemKOPOpenElement : zemKOPCloseElement);
    FakeElement* other = net.Make(zemKOPContactElement);
    FakeElement* above = net.Make(e->type_);
    FakeElement* below = net.Make(e->type_);
    // Elements that are made but not linked do not count as neighbours, so these three links alone
    // decide the shape.
    if (c.left) Net::Series({other, e});
    if (c.up) Net::Stack({above, e});
    if (c.down) Net::Stack({e, below});
    CGrKopOr fig(El(e), &m.control, 100, 0);
    fig.SetSize(50, 100);
    // With the size set before, this fixes all the numbers in the table: the band is 60 - 25 = 35
    // to 60 + 25 = 85, and the bar can reach from 0 to 100.
    fig.MoveRailTo(60);
    EXPECT_EQ(fig.OutlinePoints(), c.outline);
    // drawn as one closed line in the activated pen
    CRecordingDC dc;
    fig.DrawOutline(pel::CDrawInfo{&dc, CRect()}, m.tools);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < c.outline.size(); ++i) {
      const CPoint& a = c.outline[i];
      // The remainder wraps the last corner round to the first, so n corners give n lines. For the
      // lone opening the fourth line runs from 100 85 back to 100 35.
      const CPoint& b = c.outline[(i + 1) % c.outline.size()];
      lines.push_back("line " + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(b.x) + " " +
                      std::to_string(b.y));
    }
    std::vector<std::string> drawn;
    // Keeps the line records in drawing order and cuts each before its pen part, so only
    // coordinates are compared.
    for (const std::string& l : Lines(dc))
      if (l.rfind("line ", 0) == 0) drawn.push_back(l.substr(0, l.find(" pen") == std::string::npos ? l.size() : l.find(" pen")));
    // Order and direction of the strokes count too: the same outline drawn from another corner
    // would fail.
    EXPECT_EQ(drawn, lines) << dc.Dump();
  }
}

}  // namespace drop_outline_test
