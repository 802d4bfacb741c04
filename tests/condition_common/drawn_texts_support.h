// What a condition control's recorded picture shows of its texts: each text
// drawn in a box measured again with the font it was drawn in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/draw/targets.h"

namespace drawn_texts_support {

// Every text of `dc` is drawn in a box that holds it whole; the texts in
// the order they were drawn.
inline std::vector<std::string> ExpectEveryTextInABoxThatHoldsIt(const CRecordingDC& dc) {
  CRecordingDC measure;
  LOGFONT font{};
  std::vector<std::string> texts;
  for (const DrawRecord& rec : dc.Records()) {
    if (rec.op == "font" && rec.args.size() >= 3) {
      font = LOGFONT{};
      font.lfHeight = static_cast<LONG>(rec.args[0]);
      font.lfWeight = static_cast<LONG>(rec.args[1]);
      font.lfItalic = static_cast<BYTE>(rec.args[2]);
      font.lfFaceName = rec.text;
    }
    if (rec.op != "drawtext" || rec.args.size() < 5 || rec.text.empty()) continue;
    texts.push_back(rec.text);
    CFont f;
    EXPECT_TRUE(f.CreateFontIndirect(&font));
    measure.SelectObject(&f);
    CRect needed(0, 0, 0, 0);
    measure.DrawText(rec.text, &needed, static_cast<UINT>(rec.args[4]) | DT_CALCRECT);
    EXPECT_GE(rec.args[2] - rec.args[0], needed.Width()) << rec.text;
    EXPECT_GE(rec.args[3] - rec.args[1], needed.Height()) << rec.text;
  }
  return texts;
}

}  // namespace drawn_texts_support
