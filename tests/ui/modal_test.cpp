// Modal runs ended by posted commands (the application's loop pumps the
// queue in idle time, modal loops included), the print preview, and what
// the common dialogs make of the toolkit dialogs' answers.
#include <gtest/gtest.h>


#include "platform/ui/common_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/print.h"
#include "tests/ui/gui_test.h"

namespace {

class Modal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GuiUp()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(frame.Create("modal", CRect(0, 0, 500, 400)));
    frame.ShowWindow(SW_SHOW);
    // Posted messages are dispatched in idle time, as the application's loop
    // does; a modal run the test fails to end is ended, and the test fails.
    guard = std::make_unique<tk::ui::testing::ModalRunGuard>();
  }
  void TearDown() override {
    if (!guard) return;  // skipped
    guard.reset();
    SetDdxReporter({});
  }

  CFrameWnd frame;
  std::unique_ptr<tk::ui::testing::ModalRunGuard> guard;
  std::vector<DdxProblem> reports;
};

// A dialog with one number field (10..99) that posts `command` once it is up.
class NumberDialog : public CDialog {
 public:
  NumberDialog(std::string typed, UINT command) : CDialog("Zahl"), typed_(std::move(typed)), command_(command) {
    AddEdit(100, CRect(10, 10, 100, 30));
    AddButton(IDOK, "OK", CRect(10, 50, 80, 80));
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(100, typed_);
    ::PostMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(command_), BN_CLICKED), 0);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, 100, value);
    DDV_MinMaxInt(dx, value, 10, 99);
  }
  int value = 50;

 private:
  std::string typed_;
  UINT command_;
};

class Page : public CPropertyPage {
 public:
  Page(std::string caption, UINT post) : CPropertyPage(std::move(caption)), post_(post) { AddEdit(200, CRect(10, 10, 120, 30)); }
  BOOL OnInitDialog() override {
    const BOOL ok = CPropertyPage::OnInitDialog();
    SetDlgItemText(200, "Wert");  // as typed by the user
    return ok;
  }
  BOOL OnSetActive() override {
    if (post_ != 0) ::PostMessage(GetSheet()->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<int>(post_), BN_CLICKED), 0);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 200, text); }
  BOOL OnApply() override {
    ++applied;
    return CPropertyPage::OnApply();
  }
  void OnCancel() override { ++cancelled; }
  std::string text;
  int applied = 0;
  int cancelled = 0;

 private:
  UINT post_;
};

class Pages : public CPrintable {
 public:
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    info->SetMaxPage(2);
    return TRUE;
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    printed.push_back(info->m_nCurPage);
    dc->Rectangle(10, 10, 100, 100);
  }
  std::vector<UINT> printed;
};

}  // namespace

TEST_F(Modal, DialogEndsWithAPostedCommandAndExchangesItsData) {
  struct Case {
    const char* typed;
    UINT command;
    INT_PTR result;
    int value;
    bool reported;
  } cases[] = {
      {"42", IDOK, IDOK, 42, false},
      {"42", IDCANCEL, IDCANCEL, 50, false},
      // out of range: reported, the dialog stays until cancelled; the member
      // keeps what was exchanged before the check failed
      {"7", IDOK, IDCANCEL, 7, true},
  };
  for (const Case& c : cases) {
    NumberDialog dlg(c.typed, c.command);
    reports.clear();
    // the user reads the report and gives up: the dialog is cancelled
    SetDdxReporter([this, &dlg](const DdxReport& r) {
      reports.push_back(r.problem);
      ::PostMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dlg.DoModal(&frame), c.result) << c.typed;
    EXPECT_EQ(dlg.value, c.value) << c.typed;
    EXPECT_EQ(reports, c.reported ? std::vector<DdxProblem>{DdxProblem::range} : std::vector<DdxProblem>{}) << c.typed;
    EXPECT_EQ(dlg.m_hWnd, 0u);  // the window is gone after the run
  }
}

TEST_F(Modal, PropertySheetEndsWithAPostedCommand) {
  {
    Page first("Allgemein", IDOK), second("Details", 0);
    CPropertySheet sheet("Eigenschaften");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    EXPECT_EQ(sheet.DoModal(&frame), IDOK);
    EXPECT_EQ(first.text, "Wert");  // the shown page was validated and stored
    EXPECT_EQ(first.applied, 1);
    EXPECT_EQ(second.applied, 0);   // never shown, never created
    EXPECT_EQ(first.cancelled, 0);
  }
  {
    Page only("Allgemein", IDCANCEL);
    CPropertySheet sheet("Eigenschaften");
    sheet.AddPage(&only);
    EXPECT_EQ(sheet.DoModal(&frame), IDCANCEL);
    EXPECT_EQ(only.applied, 0);
    EXPECT_EQ(only.cancelled, 1);
  }
}

TEST_F(Modal, PrintPreviewOpensWithItsPagesAndCloses) {
  Pages pages;
  EXPECT_FALSE(ClosePrintPreview());
  ASSERT_TRUE(PrintPreview(pages, &frame));
  Pump();
  EXPECT_TRUE(IsPrintPreviewOpen());
  ASSERT_FALSE(pages.printed.empty());
  EXPECT_EQ(pages.printed.front(), 1u);
  EXPECT_TRUE(ClosePrintPreview());
  Pump();
  EXPECT_FALSE(IsPrintPreviewOpen());
  EXPECT_FALSE(ClosePrintPreview());
}

TEST_F(Modal, CommonDialogsTakeTheToolkitsAnswers) {
  // file names: a save dialog completes the default extension, an open dialog does not
  struct FileCase {
    bool open;
    const char* chosen;
    const char* path;
    const char* name;
    const char* ext;
  } files[] = {
      {false, "/tmp/kette", "/tmp/kette.blk", "kette.blk", "blk"},
      {false, "/tmp/kette.txt", "/tmp/kette.txt", "kette.txt", "txt"},
      {true, "/tmp/kette", "/tmp/kette", "kette", ""},
  };
  for (const FileCase& c : files) {
    CFileDialog dlg(c.open, "blk");
    tk::ui::testing::AnswerFileDialog(dlg, {c.chosen});
    EXPECT_EQ(dlg.GetPathName(), c.path);
    EXPECT_EQ(dlg.GetFileName(), c.name);
    EXPECT_EQ(dlg.GetFileExt(), c.ext);
  }

  // print: paper and orientation, copies, all pages or a range
  CPrintDialog print;
  tk::ui::testing::PrintAnswer answer{.a4Landscape = true, .copies = 3, .allPages = false, .fromPage = 2, .toPage = 4};
  tk::ui::testing::AnswerPrintDialog(print, answer);
  EXPECT_EQ(print.m_page.widthMm10, 2970);
  EXPECT_EQ(print.m_page.heightMm10, 2100);
  EXPECT_EQ(print.m_nCopies, 3);
  EXPECT_EQ(print.m_nFromPage, 2u);
  EXPECT_EQ(print.m_nToPage, 4u);
  answer.allPages = true;
  tk::ui::testing::AnswerPrintDialog(print, answer);
  EXPECT_EQ(print.m_nFromPage, 0u);

  // page setup: margins in 0.1 mm
  CPageSetupDialog setup;
  tk::ui::testing::AnswerPageSetupDialog(setup, CRect(20, 15, 10, 25));
  EXPECT_EQ(setup.m_rectMarginsMm10, CRect(200, 150, 100, 250));

  // colour, and a font whose character set the toolkit does not know
  CColorDialog colour;
  tk::ui::testing::AnswerColorDialog(colour, RGB(12, 34, 56));
  EXPECT_EQ(colour.GetColor(), RGB(12, 34, 56));
  LOGFONT request{};
  request.lfCharSet = 238;
  CFontDialog font(&request);
  tk::ui::testing::AnswerFontDialog(font, "DejaVu Sans", 12, true, RGB(255, 0, 0));
  LOGFONT got;
  font.GetCurrentFont(&got);
  EXPECT_EQ(got.lfCharSet, 238);
  EXPECT_EQ(got.lfWeight, 700);
  EXPECT_EQ(font.GetSize(), 120);
  EXPECT_EQ(font.GetColor(), RGB(255, 0, 0));
}
