// Renders a drawing of figures in their marked states to PNG, mapped as a
// control maps its DC (0.1 mm units), for people to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/condition_common/common_test_support.h"

namespace render_test {

using namespace pel;
using namespace pel::test;

// A box with its name, filled with the brush PrepareDC chose.
class NamedBox : public CGraphicObj {
 public:
  NamedBox(CRect rc, std::string name) : CGraphicObj(nullptr, nullptr, rc.left, rc.top), name_(std::move(name)) {
    SetSize(rc.Width(), rc.Height());
  }
  void Paint(const CDrawInfo& info, CDrawTools&) override {
    CDC& dc = *info.dc;
    CRect rc = GetRect();
    rc.DeflateRect(15, 15);
    dc.SelectObject(IsSelected() && SelectionBrush() ? SelectionBrush() : FillBrush());
    dc.Rectangle(&rc);
    dc.DrawText(name_, &rc, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
  }

 private:
  std::string name_;
};

TEST(RenderFigures, MarkedStatesToPng) {
  const std::filesystem::path dir = std::filesystem::path(TK_ARTIFACTS_DIR) / "condition_common";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "figure_marks.png").string();
  CPngDC dc(path, 520, 160);
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(25400, 25400);
  dc.SetViewportExt(96 * 100, 96 * 100);  // zoom 100: one unit is 0.1 mm

  CDrawSettings s;
  s.font.lfFaceName = "DejaVu Sans";
  s.font.lfHeight = -35;
  s.backColor = 0xFFFFFF;
  s.activeBackColor = 0xF0FFFF;
  s.selectionColor = 0xC08040;
  s.activatedColor = 0x0000C0;
  s.uiActive = true;
  CDrawTools tools;
  tools.Update(s, dc);

  CGraphic g(CElementAccess3::Instance());
  const char* names[] = {"plain", "selected", "focused", "highlighted"};
  std::vector<CGraphicObj*> figures;
  for (int i = 0; i < 4; ++i)
    figures.push_back(g.Add(std::make_unique<NamedBox>(CRect(i * 320, 0, i * 320 + 300, 300), names[i])));
  figures[1]->SetSelected(true);
  figures[2]->SetFocused(true);
  figures[3]->SetHighlighted(true);
  const CSize size = g.GetSize();
  g.Draw(CDrawInfo{&dc, CRect(0, 0, size.cx, size.cy)}, tools);
  ASSERT_TRUE(dc.Close());
  EXPECT_TRUE(std::filesystem::file_size(path) > 0);
  // the drawing was moved to start at the drawing rectangle's corner
  EXPECT_EQ(figures[0]->GetRect(), CRect(20, 20, 320, 320));
}

}  // namespace render_test
