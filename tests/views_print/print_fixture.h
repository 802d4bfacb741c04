// The print tests' fixture: a measuring DC in the test drawing settings,
// the artefact folder, and the print source of a chart document with the
// stand-in condition figures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/graphics/lay_render_support.h"
#include "views/print/print_job.h"

class CPrintFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    measure = figtest::ChartRecorder();
    info.PushDC(measure.get());
    std::filesystem::create_directories(Dir());
  }
  void TearDown() override {
    info.PopDC();
    SetActiveModelDoc(nullptr);
  }
  static std::filesystem::path Dir() { return std::filesystem::path(TK_ARTIFACTS_DIR) / "print"; }

  CPrintSource Source(CModelDoc& doc, const std::string& name) {
    CPrintSource source;
    source.doc = &doc;
    source.info = &info;
    source.conditions = layrender::StandInFigures().GetConditions();
    source.blockName = name;
    return source;
  }

  // The job's pages as PNG at 100 dpi, `<base>_<page>.png`, for people to
  // look at, each on the sheet its orientation asks for; the pages drawn.
  int RenderPng(CPrintJobPages& job, const std::string& base, const std::vector<int>& which) {
    constexpr int kDpi = 100;
    const int w = 2100 * kDpi / 254, h = 2970 * kDpi / 254;
    CPrintInfo print;
    print.m_bTurnPages = TRUE;
    if (!job.OnPreparePrinting(&print)) return 0;
    CRecordingDC begin(DeviceInfo{kDpi, kDpi, w, h, DT_RASPRINTER, true});
    job.OnBeginPrinting(&begin, &print);
    int drawn = 0;
    for (const int page : which) {
      print.m_nCurPage = static_cast<UINT>(page);
      job.OnPrepareDC(&begin, &print);
      if (!print.m_bContinuePrinting) continue;
      const bool across = print.m_bLandscape != FALSE;
      const int pw = across ? h : w, ph = across ? w : h;
      CPngDC dc((Dir() / (base + "_" + std::to_string(page) + ".png")).string(), pw, ph, kDpi);
      CRect all(0, 0, pw, ph);
      dc.FillSolidRect(&all, RGB(255, 255, 255));
      job.OnPrint(&dc, &print);
      drawn += dc.Close() ? 1 : 0;
    }
    job.OnEndPrinting(&begin, &print);
    return drawn;
  }

  figtest::CTestDrawInfo info;
  std::unique_ptr<CRecordingDC> measure;
};
