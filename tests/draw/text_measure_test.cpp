// Text is measured once per font and text for the whole process: what the
// kept measurements answer must be what pango answers afresh, on every kind
// of target, for every font, in whichever order the targets ask; and the
// fit of a line (found by bisection) must be what counting up the growing
// prefixes finds. Text drawn from the layouts kept for drawing must draw as
// text laid out afresh.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/draw/text_measurements.h"
#include "tests/draw/draw_test_util.h"

namespace text_measure_test {

const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "",
      "W",
      "Hello World",
      "AVAWAY To. Ty Yo LT",  // kerning pairs
      "Überströmventil_3 ÄÖÜ ß",
      "Cafe\xCC\x81 re\xCC\x81sume\xCC\x81",  // combining accents: clusters of two characters
      "A0.1   (N)",
      "Motor_Ein AND E12.3 OR NOT M250.7",
      "Trans100 T#2s M250.1 ~{|}`^_ !\"#$%&'()*+,-./:;<=>?@[\\]",  // every kind of printable ASCII
      "tab\there",
      "two\nlines",
      std::string(120, 'x') + " end",
      "bad \xFF byte",
  };
  return texts;
}

struct FontCase {
  const char* face;
  LONG height;
  LONG weight;
  BYTE italic;
  BYTE underline;
};
const FontCase kFonts[] = {
    {"Arial", -13, FW_NORMAL, 0, 0},       {"Arial", -35, FW_BOLD, 0, 0},
    {"Courier New", -30, FW_NORMAL, 0, 0}, {"Times New Roman", 20, FW_NORMAL, 1, 0},
    {"Arial Narrow", 0, FW_NORMAL, 0, 1},  {"DejaVu Sans Mono", -70, FW_BOLD, 1, 0},
};

void MakeFont(CFont& font, const FontCase& f) {
  LOGFONT lf;
  lf.lfFaceName = f.face;
  lf.lfHeight = f.height;
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic;
  lf.lfUnderline = f.underline;
  font.CreateFontIndirect(&lf);
}

// An image at 150 dpi in chart units (0.1 mm) zoomed to 50 %.
std::unique_ptr<CImageDC> ZoomedImage(int width, int height) {
  auto zoomed = std::make_unique<CImageDC>(width, height, 150);
  zoomed->SetMapMode(MM_ANISOTROPIC);
  zoomed->SetWindowExt(254, 254);
  zoomed->SetViewportExt(75, 75);
  return zoomed;
}

// Targets that measure in different contexts: a raster image at 96 dpi in
// device units, a recording at 96 dpi in chart units (0.1 mm), a PDF page
// at 300 dpi in chart units, an image at 150 dpi zoomed to 50 %.
std::vector<std::unique_ptr<CDC>> Targets() {
  std::vector<std::unique_ptr<CDC>> dcs;
  dcs.push_back(std::make_unique<CImageDC>(200, 100));
  auto chart = std::make_unique<CRecordingDC>();
  chart->SetMapMode(MM_ANISOTROPIC);
  chart->SetWindowExt(254, 254);
  chart->SetViewportExt(96, 96);
  dcs.push_back(std::move(chart));
  auto pdf = std::make_unique<CPdfDC>(drawtest::TempDir() + "/measure.pdf", 2100, 2970);
  pdf->StartPage();
  pdf->SetMapMode(MM_ANISOTROPIC);
  pdf->SetWindowExt(254, 254);
  pdf->SetViewportExt(300, 300);
  dcs.push_back(std::move(pdf));
  dcs.push_back(ZoomedImage(200, 100));
  return dcs;
}

// Everything one target measures of every text in every font, as numbers.
std::vector<long> MeasureAll(CDC& dc) {
  std::vector<long> out;
  for (const FontCase& f : kFonts) {
    CFont font;
    MakeFont(font, f);
    CDCStateGuard keep(dc);
    dc.SelectObject(&font);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    out.insert(out.end(), {tm.tmHeight, tm.tmAscent, tm.tmDescent, tm.tmAveCharWidth, tm.tmMaxCharWidth});
    for (const std::string& text : Texts()) {
      const CSize size = dc.GetTextExtent(text);
      out.insert(out.end(), {size.cx, size.cy});
      for (int part : {0, 1, 3}) out.push_back(dc.GetTextFit(text, size.cx * part / 4));
      CRect rc(0, 0, std::max<LONG>(size.cx / 2, 1), 0);
      out.push_back(dc.DrawText(text, &rc, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS));
      out.insert(out.end(), {rc.right, rc.bottom});
      CRect cut(0, 0, std::max<LONG>(size.cx / 2, 1), 0);
      dc.DrawText(text, &cut, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
      out.push_back(cut.right);
    }
  }
  return out;
}

class TextMeasure : public ::testing::Test {
 protected:
  void TearDown() override { tk::draw::KeepTextMeasurements(true); }
};

TEST_F(TextMeasure, KeptMeasurementsAreThoseMeasuredAfresh) {
  auto dcs = Targets();
  tk::draw::KeepTextMeasurements(false);
  std::vector<std::vector<long>> fresh;
  for (auto& dc : dcs) fresh.push_back(MeasureAll(*dc));
  // The targets' own contexts differ; a kept measurement never serves another.
  EXPECT_NE(fresh[0], fresh[1]);

  tk::draw::KeepTextMeasurements(true);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "last target first" : "first target first");
    tk::draw::ForgetTextMeasurements();
    for (int round = 0; round < 2; ++round) {  // measured, then kept
      for (std::size_t k = 0; k < dcs.size(); ++k) {
        const std::size_t i = reversed ? dcs.size() - 1 - k : k;
        EXPECT_EQ(MeasureAll(*dcs[i]), fresh[i]) << "target " << i << ", round " << round;
      }
    }
  }
}

TEST_F(TextMeasure, SeveralThreadsMeasureAlike) {
  tk::draw::ForgetTextMeasurements();
  std::vector<long> expected;
  {
    tk::draw::KeepTextMeasurements(false);
    CImageDC dc(200, 100);
    expected = MeasureAll(dc);
    tk::draw::KeepTextMeasurements(true);
  }
  std::vector<std::vector<long>> got(4);
  std::vector<std::thread> threads;
  for (auto& g : got)
    threads.emplace_back([&g] {
      CImageDC dc(200, 100);
      g = MeasureAll(dc);
    });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, expected);
}

// Every text in every font drawn on a raster target: by TextOut, and by
// DrawText with its tabs expanded; the pixels.
std::vector<COLORREF> DrawAll(CImageDC& dc) {
  CRect all(0, 0, 4000, 4000);
  dc.FillSolidRect(&all, RGB(255, 255, 255));
  int y = 0;
  for (const FontCase& f : kFonts) {
    CFont font;
    MakeFont(font, f);
    CDCStateGuard keep(dc);
    dc.SelectObject(&font);
    for (const std::string& text : Texts()) {
      dc.TextOut(3, y, text);
      CRect rc(200, y, 600, y + 200);
      dc.DrawText(text, &rc, DT_EXPANDTABS);
      y = (y + 37) % 700;
    }
  }
  return drawtest::Pixels(dc);
}

TEST_F(TextMeasure, TextsDrawnAgainDrawAsDrawnAfresh) {
  // Two targets with contexts of their own: device units, and zoomed.
  auto targets = [] {
    std::vector<std::unique_ptr<CImageDC>> dcs;
    dcs.push_back(std::make_unique<CImageDC>(640, 720));
    dcs.push_back(ZoomedImage(640, 720));
    return dcs;
  };
  tk::draw::KeepTextMeasurements(false);
  std::vector<std::vector<COLORREF>> fresh;
  for (auto& dc : targets()) fresh.push_back(DrawAll(*dc));
  ASSERT_NE(fresh[0], std::vector<COLORREF>(fresh[0].size(), RGB(255, 255, 255)));

  tk::draw::KeepTextMeasurements(true);
  tk::draw::ForgetTextMeasurements();
  // Laid out, then drawn again from what is kept, on new targets each round.
  for (int round = 0; round < 2; ++round) {
    auto dcs = targets();
    for (std::size_t i = 0; i < dcs.size(); ++i)
      EXPECT_EQ(DrawAll(*dcs[i]), fresh[i]) << "target " << i << ", round " << round;
  }
  // Several threads drawing from what is kept at once.
  std::vector<std::vector<COLORREF>> got(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&got, &targets, t] { got[t] = DrawAll(*targets()[t % 2]); });
  for (auto& t : threads) t.join();
  for (std::size_t t = 0; t < got.size(); ++t) EXPECT_EQ(got[t], fresh[t % 2]) << "thread " << t;
}

TEST_F(TextMeasure, FitAndEllipsisAreThoseOfGrowingPrefixes) {
  CImageDC dc(200, 100);
  CFont font;
  drawtest::MakeFont(font, -13, "Arial");
  dc.SelectObject(&font);
  const auto starts = [](const std::string& s) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 1; i <= s.size(); ++i)
      if (i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ends.push_back(i);
    return ends;
  };
  for (const std::string& text : Texts()) {
    SCOPED_TRACE(text);
    const std::vector<std::size_t> ends = starts(text);
    const LONG full = dc.GetTextExtent(text).cx;
    for (LONG limit = -1; limit <= full + 1; limit += std::max<LONG>(1, full / 23)) {
      // Counting up until the first prefix that no longer fits.
      int count = 0;
      while (count < static_cast<int>(ends.size()) &&
             dc.GetTextExtent(text.substr(0, ends[static_cast<std::size_t>(count)])).cx <= limit)
        ++count;
      EXPECT_EQ(dc.GetTextFit(text, limit), count) << "limit " << limit;
      if (limit < 1 || text.find('\n') != std::string::npos || text.find('\t') != std::string::npos) continue;
      // Cutting characters off the end until the rest fits with the dots.
      std::string cut = text;
      if (full > limit) {
        std::size_t kept = ends.size();
        while (kept > 0 && dc.GetTextExtent(text.substr(0, ends[kept - 1]) + "...").cx > limit) --kept;
        cut = text.substr(0, kept > 0 ? ends[kept - 1] : 0) + "...";
      }
      CRect rc(0, 0, limit, 0);
      dc.DrawText(text, &rc, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
      EXPECT_EQ(rc.right, dc.GetTextExtent(cut).cx) << "limit " << limit << ": " << cut;
    }
  }
}

}  // namespace text_measure_test
