// The LAD layout of the version-3 control over conditions of the condition
// model: the figures' rectangles of the reference rungs, the rules that
// stack branches and align close bars, and the refusal of networks that are
// not well formed.
#include <algorithm>
#include <initializer_list>
#include <map>

#include "condition/control3/layout/fup_figures3.h"
#include "condition/control3/layout/kop_box3.h"
#include "tests/condition_common/common_test_support.h"
#include "tests/condition_control3/control3_test_support.h"

namespace lad_layout3_test {

using control3_support::ComPtr;
using control3_support::FigureTable;
using control3_support::LadCondition;
using control3_support::LayoutHost;
using control3_support::StartOf;

struct Golden {
  const char* text;
  std::vector<std::string> figures;
  const char* picture = nullptr;  // the name of a picture to draw
};

class LadLayout3 : public ::testing::TestWithParam<Golden> {};

TEST_P(LadLayout3, GivesTheReferenceRectangles) {
  const ComPtr<ICondition3> condition = LadCondition(GetParam().text);
  LayoutHost host;
  host.condition = condition.Get();
  const std::unique_ptr<pel::CGraphic> graphic = host.Layout(StartOf(condition.Get()).Get());
  ASSERT_TRUE(graphic);
  EXPECT_EQ(FigureTable(*graphic), GetParam().figures) << GetParam().text;
  if (GetParam().picture) control3_support::SavePicture(GetParam().picture, *graphic, host);
}

// Operand texts of the recording DC are 201 wide and 55 high: a contact is
// 100 + 20 wide at least, 20 more for each join, 115 high with its rail 80
// below its top; everything moves by 20 to the origin.
INSTANTIATE_TEST_SUITE_P(
    Rungs, LadLayout3,
    ::testing::Values(
        // A series: contacts side by side, start and coil on the contacts' rail.
        Golden{"A1 := E1 AND E2",
               {"5 20,35,40,135", "2 40,20,301,135", "join 40,135,40,135", "2 301,20,562,135",
                "join 301,135,301,135", "17 562,20,783,135"}},
        // Two branches: the lower branch starts at the bottom of the upper row,
        // its open bar has no height, the upper close reaches down to the lower one.
        Golden{"A1 := E1 AND (E2 OR E3)",
               {"5 20,35,40,135", "2 40,20,301,135", "join 40,135,40,135", "6 301,135,321,135",
                "2 321,135,542,250", "join 321,250,321,250", "7 542,135,562,205", "6 301,20,321,135",
                "2 321,20,542,135", "join 321,135,321,135", "7 542,20,562,135", "17 562,20,783,135"}},
        // Three branches at the power rail: the open bars stand over the rail.
        Golden{"A1 := (E1 OR E2 OR E3)",
               {"5 20,35,40,135", "6 20,250,40,250", "2 40,250,261,365", "join 40,365,40,365",
                "7 261,250,281,320", "6 20,135,40,250", "2 40,135,261,250", "join 40,250,40,250",
                "7 261,135,281,250", "6 20,20,40,135", "2 40,20,261,135", "join 40,135,40,135",
                "7 261,20,281,135", "17 281,20,502,135"}},
        // A block inside a branch: the closes of one column end at one right edge.
        Golden{"A1 := E1 AND (E2 OR E3 AND (E4 OR E5))",
               {"5 20,35,40,135", "2 40,20,301,135", "join 40,135,40,135", "6 301,135,321,135",
                "2 321,135,562,250", "join 321,250,321,250", "6 562,250,582,250", "2 582,250,803,365",
                "join 582,365,582,365", "7 803,250,823,320", "6 562,135,582,250", "2 582,135,803,250",
                "join 582,250,582,250", "7 803,135,823,250", "6 301,20,321,135", "2 321,20,542,135",
                "join 321,135,321,135", "7 542,20,823,135", "17 823,20,1044,135"}},
        // Comparator, edge, negation and midline; the pin lines of comparators
        // and edges lie at their owner's pins.
        Golden{"x := a AND COMPARE ( >=I, MW1, MW2 )",
               {"5 20,35,40,135", "2 40,20,301,135", "join 40,135,40,135", "4 301,65,823,382",
                "join 301,135,301,135", "21 512,203,547,238", "21 512,334,547,369", "17 823,20,1044,135"},
               "lad_compare"},
        Golden{"COIL ( =, q ) := EDGE ( POS, m, a ) AND b",
               {"5 20,90,40,190", "10 40,20,562,261", "join 40,190,40,190", "21 251,213,286,248",
                "2 562,75,823,190", "join 562,190,562,190", "17 823,75,1044,190"},
               "lad_edge"},
        Golden{"NOT(a) AND b",
               {"5 20,35,40,135", "2 40,20,301,135", "join 40,135,40,135", "8 301,75,562,125",
                "join 301,135,301,135", "2 562,20,823,135", "join 562,135,562,135", "17 823,35,903,135"},
               "lad_negation"},
        Golden{"EDGE ( NEG, m, a ) OR MIDLINE ( P, h )",
               {"5 20,90,40,190", "6 20,261,40,261", "20 40,261,261,376", "join 40,376,40,376",
                "7 261,261,542,331", "6 20,20,40,261", "10 40,20,522,261", "join 40,190,40,190",
                "21 251,213,286,248", "7 522,20,542,261", "17 542,90,622,190"},
               "lad_midline"},
        // Function boxes: operand pins left and right of the body with their
        // pin lines, the instance above, the rail through the body.
        Golden{"FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d",
               {"5 20,90,40,190", "2 40,75,301,190", "join 40,190,40,190", "19 301,20,1084,298",
                "join 301,190,301,190", "21 512,250,547,285", "21 768,250,803,285", "2 1084,75,1345,190",
                "join 1084,190,1084,190", "17 1345,90,1425,190"},
               "lad_box"},
        // Without outputs the box keeps no room right of its body.
        Golden{"FUNCTION ( SR, INSTANCE := M1.0, S := a, R := b, Q := ) AND d",
               {"5 20,90,40,190", "2 40,75,301,190", "join 40,190,40,190", "19 301,20,823,298",
                "join 301,190,301,190", "21 512,250,547,285", "2 823,75,1084,190", "join 823,190,823,190",
                "17 1084,90,1164,190"},
               "lad_box_sr"},
        // In a branch: the box is 20 narrower before the close.
        Golden{"a AND (FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) OR b)",
               {"5 20,90,40,190", "2 40,75,301,190", "join 40,190,40,190", "6 301,298,321,298",
                "2 321,298,542,413", "join 321,413,321,413", "7 542,298,1345,368", "6 301,20,321,298",
                "2 321,75,562,190", "join 321,190,321,190", "19 562,20,1325,298", "join 562,190,562,190",
                "21 773,250,808,285", "21 1029,250,1064,285", "7 1325,20,1345,298", "17 1345,90,1425,190"},
               "lad_box_in_branch"}));

const pel3::CGrKopBox3* LadBox(const pel::CGraphic& graphic) {
  for (const auto& figure : graphic.Figures())
    if (auto* box = dynamic_cast<const pel3::CGrKopBox3*>(figure.get())) return box;
  return nullptr;
}

std::size_t PinLines(const pel::CGraphic& graphic) {
  return static_cast<std::size_t>(
      std::count_if(graphic.Figures().begin(), graphic.Figures().end(),
                    [](const auto& f) { return pel3::KopTypeOf(f->Element()) == zemKOPConnectElement; }));
}

// Pins of a box hidden by ShowRequiredOnly: the box shows "..." in a body
// 20 higher; a placeholder operand counts as a pin not in use.
TEST(LadLayout3Rules, BoxesHidePinsByShowRequiredOnly) {
  const ComPtr<ICondition3> condition =
      LadCondition("FUNCTION ( TON, INSTANCE := T1, IN := I0.0, Q := , PT := T#5S, ET := MD4 ) AND d");
  LayoutHost host;
  host.condition = condition.Get();
  struct Case {
    LONG mode;
    const char* placeholder;  // the condition's default operand text
    std::size_t pins;
    const char* picture;
  };
  int shownHeight = 0;
  for (const Case& c : {Case{0, "", 2, nullptr}, Case{1, "", 0, "lad_box_hidden"},
                        Case{2, "T#5S", 1, nullptr}, Case{2, "MD4", 1, nullptr}, Case{3, "", 2, nullptr}}) {
    ASSERT_EQ(condition->put_DefaultOpndText(tk::com::Bstr(c.placeholder)), S_OK);
    host.showRequiredOnly = c.mode;
    const std::unique_ptr<pel::CGraphic> graphic = host.Layout(StartOf(condition.Get()).Get());
    ASSERT_TRUE(graphic);
    const pel3::CGrKopBox3* box = LadBox(*graphic);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(PinLines(*graphic), c.pins) << c.mode << " " << c.placeholder;
    if (c.mode == 0) shownHeight = box->Height();
    // Without pins: the instance (55 high) + 150, and 20 for the hidden mark.
    if (c.pins == 0) {
      EXPECT_EQ(box->Height(), 55 + 150 + 20);
    } else if (c.pins == 2) {
      EXPECT_EQ(box->Height(), shownHeight);
    }
    if (c.picture) control3_support::SavePicture(c.picture, *graphic, host);
  }
}

TEST(LadLayout3Rules, CoilsAtTheRasterGetTheirCutsAndAnEmptyRungJoinsRailAndCoil) {
  LayoutHost host;
  const ComPtr<ICondition3> series = LadCondition("A1 := E1 AND E2");
  host.condition = series.Get();
  host.graphicSettings = pelctl::zem3KopRasterX;
  std::unique_ptr<pel::CGraphic> graphic = host.Layout(StartOf(series.Get()).Get());
  ASSERT_TRUE(graphic);
  // One column is the operand width + 80; the contacts start 30 right of
  // their edge on the raster.
  const int raster = host.tools.GetOperandLineWidth() + 80;
  const auto& figures = graphic->Figures();
  const auto start = std::find_if(figures.begin(), figures.end(), [](const auto& f) {
    return pel3::KopTypeOf(f->Element()) == zemKOPStartElement;
  });
  const auto coil = std::find_if(figures.begin(), figures.end(), [](const auto& f) {
    return pel3::KopTypeOf(f->Element()) == zemTargetElement && f->Role() != pel::FigureRole::operand;
  });
  ASSERT_NE(start, figures.end());
  ASSERT_NE(coil, figures.end());
  std::vector<int> expected;
  for (int i = 0; i <= ((*coil)->X() - (*start)->Right()) / raster; ++i)
    expected.push_back((*start)->Right() + 5 + i * raster);
  EXPECT_EQ(graphic->VerticalCuts(), expected);
  EXPECT_EQ(graphic->VerticalCutNear(0), 0);

  // The empty rung: the coil starts at the rail's right edge and both lie
  // on the larger of their rails.
  pel::test::Elements e;
  auto* rail = e.Make(zemKOPStartElement);
  auto* end = e.Make(zemTargetElement);
  rail->right_ = end;
  end->left_ = rail;
  host.condition = nullptr;
  graphic = host.Layout(pel::test::El(rail));
  ASSERT_TRUE(graphic);
  ASSERT_EQ(graphic->Figures().size(), 2u);
  const auto* railFigure = static_cast<const pel::CGrKopObj*>(graphic->Figures().front().get());
  const auto* coilFigure = static_cast<const pel::CGrKopObj*>(graphic->Figures().back().get());
  EXPECT_EQ(coilFigure->X(), railFigure->Right());
  EXPECT_EQ(railFigure->Right(), 40);  // 20 before the move to the origin
  EXPECT_EQ(coilFigure->GetRailY(), railFigure->GetRailY());
}

// Networks the model does not make: the builder refuses them instead of
// walking on.
TEST(LadLayout3Rules, NetworksThatAreNotWellFormedAreRefused) {
  using pel::test::El;
  LayoutHost host;
  {
    // Right links that go round.
    pel::test::Elements e;
    auto* start = e.Make(zemKOPStartElement);
    auto* a = e.Make(zemKOPContactElement);
    auto* b = e.Make(zemKOPContactElement);
    start->right_ = a;
    a->left_ = start;
    a->right_ = b;
    b->left_ = a;
    b->right_ = a;
    EXPECT_FALSE(host.Layout(El(start)));
  }
  {
    // A rung without coil.
    pel::test::Elements e;
    auto* start = e.Make(zemKOPStartElement);
    auto* a = e.Make(zemKOPContactElement);
    start->right_ = a;
    a->left_ = start;
    EXPECT_FALSE(host.Layout(El(start)));
  }
  {
    // A parallel block whose column cannot be walked.
    pel::test::Elements e;
    auto* start = e.Make(zemKOPStartElement);
    auto* open = e.Make(zemKOPOpenElement);
    auto* coil = e.Make(zemTargetElement);
    auto* a = e.Make(zemKOPContactElement);
    start->right_ = open;
    open->right_ = a;
    a->right_ = coil;
    EXPECT_FALSE(host.Layout(El(start)));
  }
  {
    // A branch that ends at a box connection naming no box.
    pel::test::Elements e;
    auto* start = e.Make(zemKOPStartElement);
    auto* open = e.Make(zemKOPOpenElement);
    auto* a = e.Make(zemKOPContactElement);
    auto* close = e.Make(zemKOPCloseElement);
    auto* coil = e.Make(zemTargetElement);
    auto* lower = e.Make(zemKOPOpenElement);
    auto* pin = e.Make(zemKOPConnectElement);
    start->right_ = open;
    open->left_ = start;
    open->right_ = a;
    a->left_ = open;
    a->right_ = close;
    close->left_ = a;
    close->right_ = coil;
    coil->left_ = close;
    open->down_ = lower;
    lower->up_ = open;
    lower->right_ = pin;
    pin->left_ = lower;
    pin->up_ = a;
    EXPECT_FALSE(host.Layout(El(start)));
  }
  // Something that is no start element at all.
  pel::test::Elements e;
  EXPECT_FALSE(host.Layout(El(e.Make(zemKOPContactElement))));
}

// Contacts in series (one contact alone).
std::string Contacts(std::initializer_list<const char*> names) {
  std::string s;
  for (const char* name : names) s += std::string(R"(<C><O N=")") + name + R"("/></C>)";
  return names.size() > 1 ? "<AN>" + s + "</AN>" : s;
}

// The counter box: its line input, a first input fed by c AND d, the
// operand pins s and MW2, its last input, the outputs MW4 and MW6.
std::string Counter(const std::string& lineIn, const std::string& last) {
  return R"(<BX N="ZAEHLER"><LI>)" + lineIn + R"(</LI><LO/><I><O N="Z1"/></I><IP>)" + Contacts({"c", "d"}) +
         "</IP><IP>" + Contacts({"s"}) + "</IP><IP>" + Contacts({"MW2"}) + "</IP><IP>" + last +
         R"(</IP><OP><O N="MW4"/></OP><OP><O N="MW6"/></OP></BX>)";
}

// A rung of the network to the coil x.
std::string Rung(const std::string& network) {
  return R"(<A N="="><LI>)" + network + R"(</LI><I><O N="x"/></I></A>)";
}

struct NetworkGolden {
  int number;
  std::string network;
  std::vector<std::string> figures;
};

class LadNetworkLayout3 : public ::testing::TestWithParam<NetworkGolden> {};

TEST_P(LadNetworkLayout3, GivesTheReferenceRectangles) {
  const ComPtr<ICondition3> condition = control3_support::LadNetwork(GetParam().network);
  LayoutHost host;
  host.condition = condition.Get();
  const std::unique_ptr<pel::CGraphic> graphic = host.Layout(StartOf(condition.Get()).Get());
  ASSERT_TRUE(graphic);
  EXPECT_EQ(FigureTable(*graphic), GetParam().figures) << GetParam().network;

  control3_support::SavePicture("network_" + std::to_string(GetParam().number), *graphic, host);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, LadNetworkLayout3,
    ::testing::Values(
        // The empty rung: the plain end at the rail's right edge, on its rail.
        NetworkGolden{1, R"(<A N=""><LI/><OA/></A>)", {"5 20,20,40,120", "17 40,20,120,120"}},
        // A branch left open below a contact: its arrow, no close.
        NetworkGolden{2,
                      R"(<A N=""><LI><AN><C IF="y"><O N="a"/></C><OR><C><O N="b"/></C><OB/>)"
                      R"(</OR></AN></LI><I><O N="x"/></I></A>)",
                      {"5 20,35,40,135", "2 40,20,301,135", "join 40,135,40,135", "6 301,135,321,135",
                       "9 321,135,371,205", "6 301,20,321,135", "2 321,20,562,135", "join 321,135,321,135",
                       "17 562,20,783,135"}},
        // A box fed by two branches: the box moves right to where the longer
        // branch ends, join lines fill the gaps in front of the box and of
        // the shorter branch; the upper branch meets the first line input,
        // the lower one the second; the operand pins between them move down
        // with the second; the line inputs' pin lines run from the box's edge.
        NetworkGolden{
            3,
            Rung(Counter(Contacts({"a"}), Contacts({"e", "f", "g"}))),
            {"5 20,90,40,190",       "6 20,442,40,442",      "2 40,442,281,557",     "join 40,557,40,557",
             "2 281,442,542,557",    "join 281,557,281,557", "2 542,442,803,557",    "join 542,557,542,557",
             "6 20,190,40,305",      "2 40,190,281,305",     "join 40,305,40,305",   "2 281,190,542,305",
             "join 281,305,281,305", "6 20,20,40,442",       "2 40,75,281,190",      "join 40,190,40,190",
             "19 803,20,1586,553",   "join 803,190,803,190", "join 542,305,542,305", "join 281,190,281,190",
             "21 803,253,1049,287",  "21 1014,370,1049,405", "21 1014,470,1049,505", "21 803,505,1049,539",
             "21 1270,250,1305,285", "21 1270,350,1305,385", "17 1586,75,1807,190"}},
        // A block whose top branch holds a box fed by the branch below it,
        // inside a block whose lower branch joins after the box.
        NetworkGolden{
            5,
            Rung("<AN>" + Contacts({"a"}) + "<OR>" + Counter(Contacts({"k"}), Contacts({"e"})) +
                 Contacts({"b"}) + "</OR></AN>"),
            {"5 20,90,40,190",       "2 40,75,301,190",      "join 40,190,40,190",   "6 301,618,321,618",
             "2 321,618,542,733",    "join 321,733,321,733", "7 542,618,1626,688",   "6 301,20,321,618",
             "6 321,190,341,190",    "2 341,190,582,305",    "join 341,305,341,305", "2 582,190,843,305",
             "join 582,305,582,305", "6 321,20,341,190",     "2 341,75,582,190",     "join 341,190,341,190",
             "19 843,20,1606,618",   "join 843,190,843,190", "join 582,190,582,190", "21 843,253,1089,287",
             "21 1054,370,1089,405", "21 1054,470,1089,505", "21 1054,570,1089,605", "21 1310,250,1345,285",
             "21 1310,350,1345,385", "7 1606,20,1626,618",   "17 1626,75,1847,190"}},
        // The fed box in the lower branch of a block: the branch below the
        // box stays between the box's branch and the box's row.
        NetworkGolden{
            6,
            Rung("<AN><OR>" + Contacts({"b"}) + Counter(Contacts({"k"}), Contacts({"e"})) + "</OR>" +
                 Contacts({"a"}) + "</AN>"),
            {"5 20,35,40,135",       "6 20,135,40,135",        "6 40,305,60,305",      "2 60,305,301,420",
             "join 60,420,60,420",   "2 301,305,562,420",      "join 301,420,301,420", "6 40,135,60,305",
             "2 60,190,301,305",     "join 60,305,60,305",     "19 562,135,1325,733",  "join 562,305,562,305",
             "join 301,305,301,305", "21 562,368,808,402",     "21 773,485,808,520",   "21 773,585,808,620",
             "21 773,685,808,720",   "21 1029,365,1064,400",   "21 1029,465,1064,500", "7 1325,135,1345,205",
             "6 20,20,40,135",       "2 40,20,261,135",        "join 40,135,40,135",   "7 261,20,1345,135",
             "2 1345,20,1606,135",   "join 1345,135,1345,135", "17 1606,20,1827,135"}},
        // One fed input among operand pins.
        NetworkGolden{
            4,
            Rung(Counter(Contacts({"a"}), Contacts({"e"}))),
            {"5 20,90,40,190", "6 20,190,40,190", "2 40,190,281,305", "join 40,305,40,305",
             "2 281,190,542,305", "join 281,305,281,305", "6 20,20,40,190", "2 40,75,281,190",
             "join 40,190,40,190", "19 542,20,1325,618", "join 542,190,542,190", "join 281,190,281,190",
             "21 542,253,788,287", "21 753,370,788,405", "21 753,470,788,505", "21 753,570,788,605",
             "21 1009,250,1044,285", "21 1009,350,1044,385", "17 1325,75,1546,190"}}));

}  // namespace lad_layout3_test

namespace lad_layout3_test {

// The box of a network whose inputs are fed by branches, built on its own.
struct FedBox {
  explicit FedBox(const std::string& network) : condition(control3_support::LadNetwork(network)) {
    host.condition = condition.Get();
    host.tools.Update(host.DrawSettings(), host.dc);
    info.tools = &host.tools;
    info.dc = &host.dc;
    info.graphic = &graphic;
    ComPtr<IKopNavigator> e = pel3::KopStep(StartOf(condition.Get()).Get(), nullptr);
    for (int i = 0; e && i < 10 && pel3::KopTypeOf(e.Get()) != zemFunctionElement; ++i)
      e = pel3::KopStep(e.Get(), &IKopNavigator::GetRight);
    element = pel3::ElementOf(e.Get());
    figure = pel3::CreateKopFigure(element.Get(), 0, 0, info, &host);
    box = dynamic_cast<pel3::CGrKopBox3*>(figure.get());
  }
  ComPtr<ICondition3> condition;
  LayoutHost host;
  pel::CGraphic graphic{pel::CElementAccess3::Instance()};
  pel::CGraphicCreationInfo info;
  ComPtr<IUnknown> element;
  std::unique_ptr<pel::CGraphicObj> figure;
  pel3::CGrKopBox3* box = nullptr;
};

// A counter fed by two branches: line inputs and operand pins alternate;
// a line input moves down with the inputs below it, never up.
TEST(LadBox3, LineInputsMoveDownToTheirBranches) {
  FedBox fed(Rung(Counter(Contacts({"a"}), Contacts({"e", "f"}))));
  ASSERT_NE(fed.box, nullptr);
  pel3::CGrKopBox3& box = *fed.box;
  const int h = fed.host.tools.GetOperandLineHeight() / 2;
  const int first = box.LineInputOffset(0);
  const int second = box.LineInputOffset(1);
  // Pins count the shown inputs, line inputs among them, then the outputs.
  const int pinY = box.PinPoint(1).y;
  const int height = box.Height();
  // Two operand pins lie between the line inputs, two outputs on the right.
  EXPECT_LT(first + 52, pinY - box.GetRailY());
  EXPECT_LT(pinY - box.GetRailY(), second);
  EXPECT_EQ(box.ShownInputs(), 4u);
  EXPECT_NE(box.PinElement(5), nullptr);
  EXPECT_EQ(box.PinElement(6), nullptr);
  EXPECT_EQ(box.PinPoint(0), CPoint(box.X(), box.GetRailY() + first + h));
  EXPECT_EQ(box.PinSize(0), CSize(box.GetBodyLeft() - box.X(), 2 * h));
  EXPECT_EQ(box.PinSize(1), CSize(0, 0));

  // Above the line: nothing moves, the branch must go lower instead.
  EXPECT_EQ(box.AdjustInputs(0, first + h - 7), 7);
  EXPECT_EQ(box.LineInputOffset(0), first);
  EXPECT_EQ(box.PinPoint(1).y, pinY);
  EXPECT_EQ(box.Height(), height);

  // Below it: this line input and everything after it move down.
  EXPECT_EQ(box.AdjustInputs(0, first + h + 40), 0);
  EXPECT_EQ(box.LineInputOffset(0), first + 40);
  EXPECT_EQ(box.PinPoint(1).y, pinY + 40);
  EXPECT_EQ(box.LineInputOffset(1), second + 40);
  EXPECT_GT(box.Bottom(), box.GetRailY() + second + 40 + h);
  EXPECT_EQ(box.AdjustInputs(1, second + 40 + h + 30), 0);
  EXPECT_EQ(box.LineInputOffset(0), first + 40);
  EXPECT_EQ(box.LineInputOffset(1), second + 70);
  EXPECT_EQ(box.AdjustInputs(2, 500), 0);  // no third line input

  // A fed input is in use; an operand pin holding a placeholder is not.
  bool connected = false;
  bool correct = false;
  EXPECT_TRUE(pel3::IsPinUsed(0, fed.element.Get(), true, connected, correct, &fed.host));
  EXPECT_TRUE(connected);
  for (auto put : {&ICondition3::put_DefaultOpndText, &ICondition3::put_DefaultBinOpndText,
                   &ICondition3::put_DefaultNotRequiredOpndText}) {
    ASSERT_EQ(((*fed.condition).*put)(tk::com::Bstr("s")), S_OK);
    EXPECT_FALSE(pel3::IsPinUsed(1, fed.element.Get(), true, connected, correct, &fed.host));
    EXPECT_FALSE(connected);
    ASSERT_EQ(((*fed.condition).*put)(tk::com::Bstr("")), S_OK);
  }
  EXPECT_TRUE(pel3::IsPinUsed(1, fed.element.Get(), true, connected, correct, &fed.host));

  fed.graphic.Add(std::move(fed.figure));
  control3_support::SavePicture("lad_box_fed_inputs", fed.graphic, fed.host);
}

// The online values of a box's parameters stand where the descriptions put
// them: above the input pins at the right, above the output pins at the
// left; the text keeps its own part of the operand, and the value is drawn
// (at most OnlineStringMaxChars characters on its background) only while
// the control is online.
TEST(LadLayout3Rules, OnlineValuesStandWhereTheDescriptionsPutThem) {
  const ComPtr<ICondition3> condition = control3_support::LadNetwork(
      R"(<A N="="><LI><BX N="ZAEHLER"><LI><C><O N="a"/></C></LI><LO/><I><O N="Z1"/></I>)"
      R"(<IP><AN><C><O N="c"/></C><C><O N="d"/></C></AN></IP><IP><C><O N="s" U="21"/></C></IP>)"
      R"(<IP><C><O N="MW2" U="22"/></C></IP><IP><C><O N="e" U="23"/></C></IP>)"
      R"(<OP><O N="MW4" U="24"/></OP><OP><O N="MW6" U="25"/></OP></BX></LI><I><O N="x"/></I></A>)",
      true);
  LayoutHost host;
  host.condition = condition.Get();
  std::unique_ptr<pel::CGraphic> graphic = host.Layout(StartOf(condition.Get()).Get());
  ASSERT_TRUE(graphic);
  const CRect room = host.tools.GetOnlineStringRect();
  std::vector<LONG> ids;
  std::map<LONG, int> positions;
  for (const auto& figure : graphic->Figures()) {
    const auto* operand = dynamic_cast<const pel::CGrOperand*>(figure.get());
    if (!operand || operand->OnlinePosition() == 0) continue;
    ++positions[operand->OnlinePosition()];
    const CRect rc = operand->GetRect();
    const CRect text = operand->GetTextRect();
    const CRect value = operand->GetOnlineRect();
    EXPECT_EQ(value.Size(), CSize(std::abs(room.Width()), std::abs(room.Height())));
    EXPECT_EQ(value.top, rc.top);
    EXPECT_EQ(text.bottom, rc.bottom);
    EXPECT_EQ(text.top, value.bottom + 10);
    if (operand->OnlinePosition() == zemMetaKopOnlineUpRight) {
      EXPECT_EQ(value.right, rc.right);
      EXPECT_EQ(text.left, rc.left);
    } else {
      EXPECT_EQ(value.left, rc.left);
      EXPECT_EQ(text.right, rc.right);
    }
    // The value's part does not take hits meant for the box.
    EXPECT_FALSE(operand->HitTest(value.TopLeft(), false));
    EXPECT_TRUE(operand->HitTest(text.TopLeft(), true));
    ComPtr<IConditionElement> element;
    ASSERT_EQ(operand->Element()->QueryInterface(IConditionElement::iid, element.PutVoid()), S_OK);
    LONG id = 0;
    ASSERT_EQ(element->get_ID(&id), S_OK);
    ids.push_back(id);
  }
  // The operand pins above right, the outputs above left.
  EXPECT_EQ(positions, (std::map<LONG, int>{{zemMetaKopOnlineUpLeft, 2}, {zemMetaKopOnlineUpRight, 3}}));
  EXPECT_EQ(ids, (std::vector<LONG>{21, 22, 23, 24, 25}));

  control3_support::ExpectOnlineValuesDrawn(condition.Get(), *graphic, host, ids);
  control3_support::SavePicture("lad_online_values", *graphic, host);
}

}  // namespace lad_layout3_test
