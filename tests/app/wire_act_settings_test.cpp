// The action tables read "AlistWidth", "Lines" and the symbolic display
// from the view's drawing information, as they reach it: through the
// drawing information the figures are handed (ActSettingsOf).
#include <gtest/gtest.h>

#include "app/draw_info.h"
#include "graphics/figures/gr_act_settings.h"

namespace wire_act_settings_test {

TEST(WireActSettings, ActionTablesReadTheViewsDrawingSettings) {
  struct Case {
    LONG alistWidth;
    LONG lines;
    BOOL symbols;
  };
  for (const Case& c : {Case{24, 0, TRUE}, Case{40, 3, FALSE}, Case{10, 1, TRUE}}) {
    CDrawInfo info(nullptr);
    info.m_actListWidth = c.alistWidth;
    info.m_lines = c.lines;
    info.SetShowSymbols(c.symbols);
    const CGrDrawInfo* figuresSee = &info;
    // What ActSettingsOf asks of the drawing information it is given.
    const auto* settings = dynamic_cast<const IGrActSettings*>(figuresSee);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetAlistWidth(), c.alistWidth) << c.alistWidth;
    EXPECT_EQ(settings->GetLines(), c.lines) << c.alistWidth;
    EXPECT_EQ(settings->GetShowSymbols(), c.symbols) << c.alistWidth;
  }
}

}  // namespace wire_act_settings_test
