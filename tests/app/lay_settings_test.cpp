// The layout builders read the walk order, the action-list placement and
// the page break per chain from the drawing information they are given;
// the application's drawing info answers them from the settings it loaded
// from the registry ("Settings\Editor" and "Settings\Printer").
#include <gtest/gtest.h>

#include <string>

#include "app/draw_info.h"
#include "app/settings.h"
#include "graphics/layout/layout_settings.h"
#include "tests/app/settings_test_support.h"
#include "tests/graphics/lay_support.h"

namespace lay_settings_test {

using settings_test_support::kProfile;
using settings_test_support::SettingsFixture;

const std::string kEditor = std::string(kProfile) + "\\Settings\\Editor";
const std::string kPrinter = std::string(kProfile) + "\\Settings\\Printer";

class LaySettingsTest : public SettingsFixture {
 protected:
  void Store(DWORD order, DWORD placement, DWORD pageBreak) {
    RawKey editor(HKEY_CURRENT_USER, kEditor);
    editor.SetDword("DefaultLayoutOrder", order);
    editor.SetDword("DefaultActListAdjustment", placement);
    RawKey printer(HKEY_CURRENT_USER, kPrinter);
    printer.SetDword("Seitenumbruch am Kettenende", pageBreak);
  }
};

TEST_F(LaySettingsTest, TheDrawingInfoAnswersTheSettingsTheApplicationLoaded) {
  struct Case {
    DWORD order, placement, pageBreak;
    int wantOrder, wantPlacement;
    bool wantPageBreak;
  };
  const Case cases[] = {
      {0, 0, 1, 0, 0, true},
      {1, 1, 0, 1, 1, false},
      {2, 1, 0, 2, 1, false},  // any order but 0 is the right-to-left walk
  };
  for (const Case& c : cases) {
    Store(c.order, c.placement, c.pageBreak);
    CSettings settings(&fonts_);
    settings.Load(app_);
    CDrawInfo info(nullptr);
    info.SetApplicationSettings(&settings);
    // What a builder reads from the drawing information it is handed.
    const CChainLayoutSettings read = LayoutSettingsOf(&info);
    EXPECT_EQ(read.layoutOrder, c.wantOrder) << c.order;
    EXPECT_EQ(read.actListAdjustment, c.wantPlacement) << c.order;
    EXPECT_EQ(read.pageBreakAtChainEnd, c.wantPageBreak) << c.order;
    // The printing copy reads the same settings.
    CDrawInfo printing(info);
    EXPECT_EQ(LayoutSettingsOf(&printing).layoutOrder, c.wantOrder) << c.order;
    EXPECT_EQ(LayoutSettingsOf(&printing).pageBreakAtChainEnd, c.wantPageBreak) << c.order;
    // A change of the application's settings reaches the next read.
    settings.m_draw.m_actListAdjustment = 1 - c.wantPlacement;
    EXPECT_EQ(LayoutSettingsOf(&info).actListAdjustment, 1 - c.wantPlacement) << c.order;
  }
}

TEST_F(LaySettingsTest, WithoutTheApplicationsSettingsTheDrawingInfoAnswersItsOwn) {
  Store(0, 0, 1);
  CDrawInfo info(nullptr);
  // Its own copy of the drawing settings; the layout order is not copied
  // with them, and there is no page break without the printer settings.
  CDrawSettings loaded(&fonts_);
  loaded.Load(app_);
  info = loaded;
  const CChainLayoutSettings read = LayoutSettingsOf(&info);
  EXPECT_EQ(read.layoutOrder, 1);
  EXPECT_EQ(read.actListAdjustment, 0);
  EXPECT_FALSE(read.pageBreakAtChainEnd);
}

// A chain laid out with the application's drawing info: S1 T1 SB[S2 | S3]
// SE T2 END with action lists at S2 and S3, on the layout tests' boxes.
class LaySettingsBuildTest : public LaySettingsTest {
 protected:
  void SetUp() override {
    LaySettingsTest::SetUp();
    SetActiveModelDoc(&doc);
    doc.figures = &factory;
    CStep* s1 = doc.GetBlock()->Create<CStep>(&doc, nullptr, nullptr, 1);
    doc.GetBlock()->AddChain(s1);
    auto* t1 = static_cast<CTransition*>(s1->AppendSuccessor());
    t1->SetNumber(1, FALSE);
    s2 = static_cast<CStep*>(t1->AppendSuccessor());
    s2->SetNumber(2, FALSE);
    s3 = static_cast<CStep*>(t1->OpenBranch());
    s3->SetNumber(3, FALSE);
    CloseBranchRow({s2, s3}, nullptr);
    factory.actionHeights = {{2, 100}, {3, 100}};
  }
  void TearDown() override {
    SetActiveModelDoc(nullptr);
    LaySettingsTest::TearDown();
  }
  CTestDoc doc;
  laytest::LayFigureFactory factory;
  laytest::LayFigures figures;
  CStep* s2 = nullptr;
  CStep* s3 = nullptr;
};

TEST_F(LaySettingsBuildTest, TheChainViewPlacesItsActionListsAsTheRegistrySays) {
  // Beside their steps (right edge 900 + 10; S2's list would cover the
  // column of S3, which moves to the list's right edge), or all in one
  // column 10 right of the chain (right edge 1300).
  struct Case {
    DWORD placement;
    int left2, left3;
  };
  for (const Case& c : {Case{1, 910, 1620}, Case{0, 1310, 1310}}) {
    Store(1, c.placement, 0);
    CSettings settings(&fonts_);
    settings.Load(app_);
    CDrawInfo info(nullptr);
    info.SetApplicationSettings(&settings);
    info.m_defaultAdjustment = 0;
    CGridFactorySingleView b(&doc, nullptr);
    b.SetLayoutFigures(&figures);
    b.Build(0, 0, &info, FALSE);
    ASSERT_NE(b.FindGrObj(s2->GetActList()), nullptr);
    EXPECT_EQ(b.FindGrObj(s2->GetActList())->GetLeft(), c.left2) << c.placement;
    EXPECT_EQ(b.FindGrObj(s3->GetActList())->GetLeft(), c.left3) << c.placement;
  }
}

}  // namespace lay_settings_test
