// The page orientation of each view (the document's print layout turns the
// paper; a PDF file turns page by page), the condition notation a job
// prints in and puts back, each chain on its own page, and the preview's
// page search over the pages that print (PDFs and PNGs in
// <build>/artifacts/print/).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "host/printlayout/print_layout.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/model/kop_support.h"
#include "tests/reference/reference_charts.h"
#include "tests/views_print/pdf_pages.h"
#include "tests/views_print/print_fixture.h"
#include "tests/views_print/print_settings_double.h"
#include "views/print/print_job.h"
#include "views/print/print_manager.h"

namespace {

// The condition classes are registered by the suite's print job test.

using Record = CPrintJobPages::CPageRecord;

class PrintRest : public CPrintFixture {
 protected:
  void Build(layrender::ChartDoc& doc, const char* name) {
    tk::reference::BuildReferenceChart(*tk::reference::FindReferenceChart(name), doc);
    SetActiveModelDoc(&doc);
  }
};

TEST(PrintLayout, OrientationIsTheOnlyAttributeAndTakesPortraitOrLandscape) {
  CPrintLayout layout;
  EXPECT_EQ(layout.GetLongAttribute(CPrintLayout::kOrientation), CPrintLayout::kPortrait);
  EXPECT_EQ(layout.SetLongAttribute(CPrintLayout::kOrientation, 3), CPrintLayout::kRefused);
  EXPECT_EQ(layout.SetLongAttribute(56, 1), CPrintLayout::kRefused);
  EXPECT_FALSE(layout.GetLongAttribute(56).has_value());
  EXPECT_FALSE(layout.IsLandscape());
  int w = 2100, h = 2970;
  EXPECT_EQ(layout.SetLongAttribute(CPrintLayout::kOrientation, CPrintLayout::kLandscape), CPrintLayout::kOk);
  layout.ApplyTo(w, h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(2970, 2100));

  // The manager: below 1 counts as 1; a job puts the orientation it found
  // back when it ends.
  printtest::CSettingsDouble settings;
  settings.across = "O";
  CPrintManager manager(settings);
  manager.SetPrintLayout(layout);
  EXPECT_EQ(manager.SetLayoutAttribute(-4), 0);
  EXPECT_EQ(manager.GetLayoutAttribute(), 1);
  manager.BeginByOptions(1);
  EXPECT_TRUE(manager.ApplyOrientation('O'));
  EXPECT_EQ(layout.GetLongAttribute(CPrintLayout::kOrientation), 2);
  EXPECT_FALSE(manager.ApplyOrientation('P'));
  EXPECT_TRUE(manager.ApplyOrientation('O'));
  manager.EndPrintRun();
  EXPECT_EQ(manager.GetLayoutAttribute(), 1);
}

TEST_F(PrintRest, LandscapeViewsTurnTheirPagesInThePdf) {
  layrender::ChartDoc doc;
  Build(doc, "chains");
  printtest::CSettingsDouble settings;
  settings.across = "S";
  settings.zooms = {-1, -1, 0};
  CPrintManager manager(settings);
  manager.BeginByOptions(1);
  const std::filesystem::path pdf = Dir() / "chains_SP_landscape.pdf";
  std::vector<Record> pages;
  ASSERT_TRUE(PrintDocumentToPdf(manager, Source(doc, "chains"), "SP", pdf.string(), &pages));
  EXPECT_EQ(manager.GetLayoutAttribute(), 1) << "the job puts the orientation back";
  const std::vector<std::pair<int, int>> sizes = pdftest::PdfPageSizes(pdf.string());
  ASSERT_EQ(sizes.size(), pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const Record& p = pages[i];
    SCOPED_TRACE("page " + std::to_string(p.number) + " " + p.header);
    EXPECT_EQ(p.landscape, p.letter == 'S');
    // A4 across (842 x 595 points) or upright.
    EXPECT_EQ(sizes[i].first > sizes[i].second, p.landscape);
    EXPECT_EQ(std::max(sizes[i].first, sizes[i].second), 841);
    EXPECT_EQ(p.chartArea.Width() > p.chartArea.Height(), p.landscape);
    CRect inside;
    inside.IntersectRect(&p.drawn, &p.chartArea);
    EXPECT_EQ(inside, p.drawn) << "the chart stays inside its area";
    EXPECT_LT(p.chartArea.bottom, p.footerArea.top);
  }
  CPrintJobPages again(manager, Source(doc, "chains"), "SP");
  EXPECT_EQ(RenderPng(again, "chains_SP_landscape", {1, static_cast<int>(pages.size())}), 2);
}

TEST_F(PrintRest, EachChainStartsAPageOfItsOwn) {
  layrender::ChartDoc doc;
  Build(doc, "chains");
  const int chains = static_cast<int>(doc.GetBlock()->GetChainCount());
  ASSERT_GE(chains, 2);
  printtest::CSettingsDouble settings;
  settings.zooms = {0, 0, 0};  // fit the page
  CPrintManager manager(settings);
  for (const char* letters : {"S", "O"}) {
    SCOPED_TRACE(letters);
    std::vector<Record> together, apart;
    settings.switches[IPrinterSettings::kChainPageBreak] = 0;
    ASSERT_TRUE(PrintDocumentToPdf(manager, Source(doc, "chains"), letters,
                                   (Dir() / ("chains_" + std::string(letters) + ".pdf")).string(),
                                   &together));
    settings.switches[IPrinterSettings::kChainPageBreak] = 1;
    const std::string name = "chains_" + std::string(letters) + "_page_per_chain";
    ASSERT_TRUE(PrintDocumentToPdf(manager, Source(doc, "chains"), letters,
                                   (Dir() / (name + ".pdf")).string(), &apart));
    // Fitted to the page, the chains share one page; with the break each
    // has its own, at the zoom the largest of them needs.
    EXPECT_EQ(together.size(), 1u);
    EXPECT_EQ(static_cast<int>(apart.size()), chains);
    CPrintJobPages again(manager, Source(doc, "chains"), letters);
    EXPECT_EQ(RenderPng(again, name, {1, 2}), 2);
  }
}

TEST_F(PrintRest, TheJobPrintsInTheSettingsNotationAndPutsTheDocumentsBack) {
  layrender::ChartDoc doc;
  Build(doc, "conditions");
  printtest::CSettingsDouble settings;
  settings.switches[IPrinterSettings::kNotation] = 2;  // FBD
  CPrintManager manager(settings);
  struct Case {
    const char* letters;
    std::vector<int> set;  // the notations the job set, in order
    bool currentView;      // the view the user printed from: as it shows
  };
  for (const Case& c : {Case{"DP", {2, 1}, false}, Case{"S", {2, 1}, false}, Case{"OL", {}, false},
                        Case{"S", {}, true}}) {
    SCOPED_TRACE(c.letters);
    if (c.currentView) {
      manager.BeginJob(1);
    } else {
      manager.EndPrintRun();
    }
    int notation = 1;  // the document shows LAD
    std::vector<int> set;
    CPrintSource source = Source(doc, "conditions");
    source.getNotation = [&] { return notation; };
    source.setNotation = [&](int n) {
      set.push_back(n);
      notation = n;
    };
    int during = 0;
    class CSpy : public CPrintJobPages {
     public:
      using CPrintJobPages::CPrintJobPages;
      std::function<void()> onPrint;
      void OnPrint(CDC* dc, CPrintInfo* info) override {
        if (onPrint) onPrint();
        CPrintJobPages::OnPrint(dc, info);
      }
    } job(manager, source, c.letters);
    job.onPrint = [&] { during = notation; };
    ASSERT_TRUE(PrintToPdf(job, (Dir() / "conditions_notation.pdf").string()));
    EXPECT_EQ(set, c.set);
    EXPECT_EQ(during, c.set.empty() ? 1 : 2);
    EXPECT_EQ(notation, 1) << "put back";
  }
}

TEST(PrintManagerPages, ThePreviewFindsThePagesThatPrint) {
  printtest::CSettingsDouble settings;
  CPrintManager manager(settings);
  // Pages 2 and 5 of the layout are empty: the preview's pages 1 to 4 are
  // the layout's 1, 3, 4 and 6.
  const std::vector<int> numbers{1, 0, 2, 3, 0, 4};
  struct Step {
    bool forward;
    int current;
    int page;
  };
  manager.BeginJob(0);
  for (const Step& s : {Step{true, 1, 1}, Step{true, 2, 3}, Step{true, 3, 4}, Step{true, 4, 6},
                        Step{false, 3, 4}, Step{false, 2, 3}, Step{false, 1, 1},
                        // out of order, as a preview may ask
                        Step{true, 4, 6}, Step{true, 1, 1}, Step{false, 3, 4}}) {
    manager.SetDirection(s.forward);
    EXPECT_EQ(manager.MapPrintPage(s.current, numbers), s.page) << s.current;
  }
  // A layout that numbers no page: the current page within the layout.
  manager.ResetPageSkip();
  EXPECT_EQ(manager.MapPrintPage(2, {0, 0, 0}), 2);
  EXPECT_EQ(manager.MapPrintPage(7, {0, 0, 0}), 3);
  EXPECT_EQ(manager.MapPrintPage(3, {}), 3);
}

}  // namespace
