// Every reference chart printed to PDF through the print manager with a
// print description: the views in its order, page numbers running on over
// them, the step selection honoured, and the chart inside the free area of
// each page, clear of header and footer (PDFs in <build>/artifacts/print/).
#include "views/print/print_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "front/compiler_settings.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "platform/resources/language_resources.h"
#include "tests/graphics/lay_render_support.h"
#include "tests/model/kop_support.h"
#include "tests/reference/reference_charts.h"
#include "tests/views_print/print_fixture.h"
#include "tests/views_print/print_settings_double.h"
#include "views/print/print_manager.h"
#include "views/text/text_source.h"
#include "views/text/vw_ifx.h"

namespace {

[[maybe_unused]] ::testing::Environment* const g_conditions =
    ::testing::AddGlobalTestEnvironment(new CConditionClassesEnvironment(PELMODEL_SERVER, "tk_views_print"));

using Record = CPrintJobPages::CPageRecord;

class PrintJob : public CPrintFixture {
 protected:
  // The chart's pages with the checks every page must pass.
  static void CheckPages(const std::vector<Record>& pages) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const Record& p = pages[i];
      SCOPED_TRACE("page " + std::to_string(p.number) + " " + p.header);
      EXPECT_EQ(p.number, static_cast<int>(i) + 1) << "numbers run on over the views";
      EXPECT_EQ(p.footer, "Seite " + std::to_string(i + 1) + " von " + std::to_string(pages.size()));
      // Real margins, and header and footer outside the chart's area.
      EXPECT_GT(p.chartArea.left, 0);
      EXPECT_GT(p.chartArea.top, p.headerArea.bottom);
      EXPECT_LT(p.chartArea.bottom, p.footerArea.top);
      EXPECT_GT(p.headerArea.top, 0);
      ASSERT_FALSE(p.drawn.IsRectEmpty()) << "a printed page shows figures";
      CRect inside;
      inside.IntersectRect(&p.drawn, &p.chartArea);
      EXPECT_EQ(inside, p.drawn) << "the chart stays inside its area";
    }
  }
};

TEST_F(PrintJob, EveryReferenceChartPrintsTheExampleDescription) {
  for (const tk::reference::CReferenceChart& chart : tk::reference::ReferenceCharts()) {
    SCOPED_TRACE(chart.name);
    layrender::ChartDoc doc;
    tk::reference::BuildReferenceChart(chart, doc);
    SetActiveModelDoc(&doc);
    printtest::CSettingsDouble settings;
    CPrintManager manager(settings);
    std::string description = "TKR_51_DP_1_1_1_1_0_1_1_80_-1_0_0_1_2-4;6;";
    ASSERT_EQ(manager.ParsePrintDescription(description, 1), 2);
    const std::filesystem::path pdf = Dir() / (std::string(chart.name) + "_DP.pdf");
    std::vector<Record> pages;
    ASSERT_TRUE(PrintDocumentToPdf(manager, Source(doc, chart.name), "DP", pdf.string(), &pages));
    EXPECT_GT(std::filesystem::file_size(pdf), 0u);
    CheckPages(pages);
    // The step detail view first, only the selected steps, then the
    // permanent instructions.
    std::set<int> steps;
    const CNetIterator all(doc.GetBlock(), kFilterSteps, kModeColumnFirst, nullptr);
    for (CNode* node : all) steps.insert(static_cast<CStep*>(node)->GetNumber());
    std::set<int> printed;
    bool permanent = false;
    for (const Record& p : pages) {
      if (p.letter == 'P') {
        permanent = true;
        continue;
      }
      EXPECT_EQ(p.letter, 'D');
      EXPECT_FALSE(permanent) << "D before P";
      // The header names every step of the page.
      const std::regex step(" S([0-9]+)");
      int named = 0;
      for (auto it = std::sregex_iterator(p.header.begin(), p.header.end(), step);
           it != std::sregex_iterator(); ++it, ++named)
        printed.insert(std::stoi((*it)[1]));
      EXPECT_GT(named, 0) << p.header;
    }
    std::set<int> expected;
    for (int n : {2, 3, 4, 6})
      if (steps.count(n) != 0) expected.insert(n);
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(permanent);
    if (std::string_view(chart.name) == "actions" || std::string_view(chart.name) == "permanent") {
      CPrintJobPages again(manager, Source(doc, chart.name), "DP");
      EXPECT_EQ(RenderPng(again, std::string(chart.name) + "_DP", {1, static_cast<int>(pages.size())}), 2);
      EXPECT_EQ(again.GetPageCount(), static_cast<int>(pages.size()));
    }
  }
}

TEST_F(PrintJob, ChainViewsOperandTableAndAPageRangeOfTheLargestChart) {
  layrender::ChartDoc doc;
  tk::reference::BuildReferenceChart(*tk::reference::FindReferenceChart(tk::reference::kLargestChart), doc);
  SetActiveModelDoc(&doc);
  printtest::CSettingsDouble settings;
  settings.zooms = {100, -1, 0};
  CPrintManager manager(settings);
  std::vector<Record> pages;
  ASSERT_TRUE(PrintDocumentToPdf(manager, Source(doc, "largest"), "SOLP",
                                 (Dir() / "largest_SOLP.pdf").string(), &pages));
  CheckPages(pages);
  std::string order;
  for (const Record& p : pages)
    if (order.empty() || order.back() != p.letter) order += p.letter;
  EXPECT_EQ(order, "SOLP");
  // 250 steps at 100 %: the chain view takes many pages.
  EXPECT_GT(std::count_if(pages.begin(), pages.end(), [](const Record& p) { return p.letter == 'S'; }), 5);

  CPrintJobPages again(manager, Source(doc, "largest"), "SOLP");
  const int last = static_cast<int>(pages.size());
  EXPECT_EQ(RenderPng(again, "largest_SOLP", {1, 2, last - 1, last}), 4);

  // A step selection by an invalid range prints nothing, and says why.
  settings.switches[IPrinterSettings::kStepSelection] = 1;
  settings.stepRange = "1-4000";
  std::string error;
  EXPECT_FALSE(PrintDocumentToPdf(manager, Source(doc, "largest"), "D", (Dir() / "largest_D.pdf").string(),
                                  nullptr, &error));
  EXPECT_NE(error.find("999"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(Dir() / "largest_D.pdf"));
  settings.switches[IPrinterSettings::kStepSelection] = 0;

  // A text view without the document's text: the job says why and prints
  // nothing.
  error.clear();
  EXPECT_FALSE(PrintDocumentToPdf(manager, Source(doc, "largest"), "OB", (Dir() / "largest_OB.pdf").string(),
                                  nullptr, &error));
  EXPECT_NE(error.find("text"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(Dir() / "largest_OB.pdf"));
}

TEST_F(PrintJob, StepsThatFitAPageShareItWhileTheyFitBelowEachOther) {
  layrender::ChartDoc doc;
  tk::reference::BuildReferenceChart(*tk::reference::FindReferenceChart(tk::reference::kLargestChart), doc);
  SetActiveModelDoc(&doc);
  printtest::CSettingsDouble settings;
  // Small enough that a step fits the page's width and two its height.
  settings.zooms[IPrinterSettings::kDetailZoom] = 70;
  CPrintManager manager(settings);
  std::vector<Record> pages;
  ASSERT_TRUE(PrintDocumentToPdf(manager, Source(doc, "largest"), "D",
                                 (Dir() / "largest_D_groups.pdf").string(), &pages));
  CheckPages(pages);
  // Every step once, in chain order; pages with several steps.
  std::vector<int> named;
  std::size_t shared = 0;
  int sharedPage = 0;
  for (const Record& p : pages) {
    const std::regex step(" S([0-9]+)");
    int onPage = 0;
    for (auto it = std::sregex_iterator(p.header.begin(), p.header.end(), step); it != std::sregex_iterator();
         ++it, ++onPage)
      named.push_back(std::stoi((*it)[1]));
    if (onPage > 1 && ++shared == 1) sharedPage = p.number;
  }
  std::vector<int> steps;
  const CNetIterator all(doc.GetBlock(), kFilterSteps, kModeColumnFirst, nullptr);
  for (CNode* node : all) steps.push_back(static_cast<CStep*>(node)->GetNumber());
  EXPECT_EQ(named, steps);
  EXPECT_GT(shared, 0u) << "no two steps share a page";
  EXPECT_LT(pages.size(), steps.size());
  // The first shared page as a picture, the steps below each other.
  CPrintJobPages again(manager, Source(doc, "largest"), "D");
  EXPECT_EQ(RenderPng(again, "largest_D_groups", {sharedPage}), 1);
}

TEST_F(PrintJob, AFirstPageBeyondTheLayoutPrintsNothingAndRaises7654) {
  layrender::ChartDoc doc;
  tk::reference::BuildReferenceChart(*tk::reference::FindReferenceChart(tk::reference::kLargestChart), doc);
  SetActiveModelDoc(&doc);
  printtest::CSettingsDouble settings;
  settings.zooms = {100, -1, 0};
  CPrintManager manager(settings);
  HAUTTRACE trace = AUTCreateTraceBuffer(20, 0);
  AUTSetActiveTraceBuffer(trace);
  const std::filesystem::path pdf = Dir() / "largest_O_beyond.pdf";

  CPrintJobPages probe(manager, Source(doc, "largest"), "O");
  CPrintInfo counted;
  ASSERT_TRUE(probe.OnPreparePrinting(&counted));
  CRecordingDC dc(DeviceInfo{100, 100, 827, 1169, DT_RASPRINTER, true});
  probe.OnBeginPrinting(&dc, &counted);
  const int pages = probe.GetPageCount();
  probe.OnEndPrinting(&dc, &counted);
  ASSERT_GT(pages, 0);
  EXPECT_FALSE(probe.IsErrorReported());
  EXPECT_EQ(0, AUTGetNumberOfTraceEntries(trace));

  // The range starts past the last page: nothing prints and the user is told.
  for (const auto& [from, to] : {std::pair{pages + 1, pages + 3}, std::pair{pages + 2, 0}}) {
    CPrintJobPages job(manager, Source(doc, "largest"), "O");
    job.SetPageRange(from, to);
    EXPECT_FALSE(PrintToPdf(job, pdf.string(), PageSetup{})) << from;
    EXPECT_TRUE(job.IsErrorReported());
    EXPECT_FALSE(job.GetError().empty()) << "the run has a reason to show";
    EXPECT_FALSE(std::filesystem::exists(pdf));
    HAUTENTRY entry = AUTGetLastTraceEntry(trace);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(AUTGetTraceErrorID(entry), CPrintJobPages::kErrFewerPages);
    AUTReleaseTraceEntry(entry);
  }
  // The last page alone still prints.
  const int before = AUTGetNumberOfTraceEntries(trace);
  CPrintJobPages last(manager, Source(doc, "largest"), "O");
  last.SetPageRange(pages, pages);
  EXPECT_TRUE(PrintToPdf(last, pdf.string(), PageSetup{}));
  EXPECT_FALSE(last.IsErrorReported());
  EXPECT_EQ(before, AUTGetNumberOfTraceEntries(trace));
  AUTSetActiveTraceBuffer(nullptr);
  AUTDeleteTraceBuffer(trace);
}

// The document as the text views read it.
class CTextSource : public ITextViewSource {
 public:
  const CCompilerSettings* CompileOptions() override { return &options; }
  bool BlockPropertyLink(CBseLink&) override { return false; }
  std::optional<std::string> InterfaceText() override { return interfaceText; }
  CTextFontInfo TextFont() override { return {"DejaVu Sans Mono", 10, 0}; }
  bool BoldHeadings() override { return true; }
  std::optional<CInterfacePrintFonts> BeginInterfacePrint() override {
    ++begun;
    return interfaceFonts;
  }
  void EndInterfacePrint() override { ++ended; }

  CCompilerSettings options;
  std::optional<std::string> interfaceText;
  std::optional<CInterfacePrintFonts> interfaceFonts;
  int begun = 0;
  int ended = 0;
};

TEST_F(PrintJob, TextViewsPrintTheirLinesOnPagesThatRunOn) {
  // The labels and the interface's heading are texts of the language file.
  ASSERT_TRUE(tk::resources::AppResources().Load('a', {.directories = {TK_RESOURCE_DIR}}));
  layrender::ChartDoc doc;
  tk::reference::BuildReferenceChart(*tk::reference::FindReferenceChart("actions"), doc);
  SetActiveModelDoc(&doc);
  CTextSource text;
  std::string declarations = "VAR_INPUT\r\n";
  for (int i = 0; i < 150; ++i) declarations += "  in" + std::to_string(i) + " : BOOL; // input\r\n";
  text.interfaceText = declarations + "END_VAR\r\n";
  printtest::CSettingsDouble settings;
  CPrintManager manager(settings);
  CPrintSource source = Source(doc, "actions");
  source.text = &text;
  std::vector<Record> pages;
  ASSERT_TRUE(PrintDocumentToPdf(manager, source, "OCBI", (Dir() / "actions_OCBI.pdf").string(), &pages));
  CheckPages(pages);
  std::map<char, int> perView;
  for (const Record& p : pages) ++perView[p.letter];
  EXPECT_EQ(perView['C'], 1);
  // The block has no link here: its properties have nothing to print.
  EXPECT_EQ(perView.count('B'), 0u);
  // 152 lines of 10 points do not fit on one page.
  EXPECT_GE(perView['I'], 2);
  for (const Record& p : pages) {
    if (p.letter == 'I') {
      EXPECT_EQ(p.header, "actions | Variablen");
    }
  }

  CPrintJobPages again(manager, source, "OCBI");
  const int last = static_cast<int>(pages.size());
  EXPECT_EQ(RenderPng(again, "actions_OCBI", {last - perView['I'] - 0, last - perView['I'] + 1, last}), 3);

  // The preview's job of one view: its pages count from 1 and print with
  // their numbers in the whole job.
  CPrintJobPages only(manager, source, "OCBI");
  only.ShowOnly('I');
  CPrintInfo print;
  ASSERT_TRUE(only.OnPreparePrinting(&print));
  CRecordingDC begin(DeviceInfo{100, 100, 827, 1169, DT_RASPRINTER, true});
  only.OnBeginPrinting(&begin, &print);
  EXPECT_EQ(print.GetMaxPage(), static_cast<UINT>(perView['I']));
  EXPECT_EQ(only.FirstPageOf('I'), last - perView['I'] + 1);
  print.m_nCurPage = 1;
  only.OnPrepareDC(&begin, &print);
  only.OnPrint(&begin, &print);
  ASSERT_EQ(only.GetPrinted().size(), 1u);
  EXPECT_EQ(only.GetPrinted()[0].number, last - perView['I'] + 1);
  only.OnEndPrinting(&begin, &print);
}

// The interface prints in the fonts its interface object holds: the
// declarations, their comments and the section lines each in its own (a
// "//" inside quotes is no comment); the object hears of the job once when
// it begins and once when it ends. Without an object the application's
// text font prints every line, and nothing is ended.
TEST_F(PrintJob, TheInterfacePrintsInTheFontsOfItsInterfaceObject) {
  ASSERT_TRUE(tk::resources::AppResources().Load('a', {.directories = {TK_RESOURCE_DIR}}));
  layrender::ChartDoc doc;
  tk::reference::BuildReferenceChart(*tk::reference::FindReferenceChart("actions"), doc);
  SetActiveModelDoc(&doc);
  CTextSource text;
  text.interfaceText =
      "VAR_INPUT\r\n  start : BOOL := TRUE; // 'go' now\r\n  path : STRING := 'a//b';\r\nEND_VAR\r\n";
  auto font = [](const char* face, LONG height) {
    LOGFONT f;
    f.lfHeight = height;
    f.lfWeight = 400;
    f.lfFaceName = face;
    return f;
  };
  printtest::CSettingsDouble settings;
  CPrintManager manager(settings);
  CPrintSource source = Source(doc, "actions");
  source.text = &text;
  // The face and height of the font each text printed in.
  struct Printed {
    std::string face;
    long height = 0;
  };
  auto print = [&] {
    CPrintJobPages job(manager, source, "I");
    CPrintInfo info;
    EXPECT_TRUE(job.OnPreparePrinting(&info));
    CRecordingDC dc(DeviceInfo{100, 100, 827, 1169, DT_RASPRINTER, true});
    job.OnBeginPrinting(&dc, &info);
    info.m_nCurPage = 1;
    job.OnPrepareDC(&dc, &info);
    job.OnPrint(&dc, &info);
    job.OnEndPrinting(&dc, &info);
    std::map<std::string, Printed> out;
    Printed now;
    for (const DrawRecord& r : dc.Records()) {
      if (r.op == "font") now = {r.text, r.args.empty() ? 0 : std::abs(r.args[0])};
      if (r.op == "textout") out[r.text] = now;
    }
    return out;
  };

  text.interfaceFonts = CInterfacePrintFonts{font("DejaVu Serif", -30), font("DejaVu Sans", -30),
                                             font("Liberation Mono", -60)};
  std::map<std::string, Printed> faces = print();
  EXPECT_EQ(text.begun, 1);
  EXPECT_EQ(text.ended, 1);
  const std::pair<std::string, const char*> expected[] = {
      {"VAR_INPUT", "Liberation Mono"},        {"  start : BOOL := TRUE; ", "DejaVu Serif"},
      {"// 'go' now", "DejaVu Sans"},          {"  path : STRING := 'a//b';", "DejaVu Serif"},
      {"END_VAR", "Liberation Mono"},          {CVwIfx::PrintHeading(), "COURIER"},
  };
  for (const auto& [line, face] : expected) {
    ASSERT_TRUE(faces.count(line)) << line;
    EXPECT_EQ(faces[line].face, face) << line;
  }
  EXPECT_GT(faces["VAR_INPUT"].height, faces["  path : STRING := 'a//b';"].height * 3 / 2);

  text.interfaceFonts.reset();
  faces = print();
  EXPECT_EQ(text.begun, 2);
  EXPECT_EQ(text.ended, 1);
  for (const char* line : {"VAR_INPUT", "  start : BOOL := TRUE; ", "// 'go' now", "END_VAR"})
    EXPECT_EQ(faces[line].face, "DejaVu Sans Mono") << line;
}

// A job that opens each view in the block window before it lays out or
// prints the view's pages draws with the settings of the view shown then;
// the view shown before is gone by then (here its settings are freed).
// A view that cannot be opened, at the start or between the pages, prints
// nothing and says why.
TEST_F(PrintJob, EachViewIsOpenedBeforeItsPagesAndTheOneBeforeIsLetGo) {
  layrender::ChartDoc doc;
  tk::reference::BuildReferenceChart(*tk::reference::FindReferenceChart("actions"), doc);
  SetActiveModelDoc(&doc);
  printtest::CSettingsDouble settings;
  CPrintManager manager(settings);
  const std::string path = (Dir() / "actions_SDP_opened.pdf").string();
  std::vector<Record> plain;
  ASSERT_TRUE(PrintDocumentToPdf(manager, Source(doc, "actions"), "SDP", path, &plain));
  std::string printedOrder;
  for (const Record& p : plain)
    if (printedOrder.empty() || printedOrder.back() != p.letter) printedOrder += p.letter;

  std::string opened;
  int failAt = 0;
  std::unique_ptr<figtest::CTestDrawInfo> shown;
  auto letGo = [&] {
    if (shown != nullptr) shown->PopDC();
    shown.reset();
  };
  CPrintSource source = Source(doc, "actions");
  source.openView = [&](char letter, CGrDrawInfo*& viewInfo, CChartLayoutFigures::Conditions& conditions) {
    opened += letter;
    letGo();
    if (static_cast<int>(opened.size()) == failAt) return false;
    shown = std::make_unique<figtest::CTestDrawInfo>();
    shown->PushDC(measure.get());
    viewInfo = shown.get();
    conditions = layrender::StandInFigures().GetConditions();
    return true;
  };
  std::vector<Record> pages;
  ASSERT_TRUE(PrintDocumentToPdf(manager, source, "SDP", path, &pages));
  EXPECT_EQ(opened, "SDP" + printedOrder) << "each view once to count its pages, once to print them";
  EXPECT_EQ(pages.size(), plain.size());
  CheckPages(pages);

  // At the start (the second view) and between the pages (the second view
  // printed).
  for (const int fail : {2, 5}) {
    SCOPED_TRACE(fail);
    opened.clear();
    failAt = fail;
    std::string error;
    EXPECT_FALSE(PrintDocumentToPdf(manager, source, "SDP", path, nullptr, &error));
    EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(static_cast<int>(opened.size()), fail) << "no view opened after the one missing";
  }
  letGo();
}

}  // namespace
