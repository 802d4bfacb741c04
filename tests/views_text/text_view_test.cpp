// The text views in their windows: lines selected with the mouse and the
// keys and copied as text, scrolling to the caret line, the document's
// updates, the drawing of the compile options and the pictures of the
// views.
#include "views/text/text_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "front/compiler_settings.h"
#include "platform/base/not_built.h"
#include "platform/draw/targets.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/frame.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_lsan.h"
#include "tests/ui/gui_test.h"
#include "views/text/bse_view.h"
#include "views/text/comp_opt_view.h"
#include "views/text/text_views.h"
#include "views/text/vw_ifx.h"

namespace text_view_test {

// A document as the text views read it.
class CFakeSource : public ITextViewSource {
 public:
  const CCompilerSettings* CompileOptions() override { return options; }
  bool BlockPropertyLink(CBseLink&) override {
    // Counted so that a test can tell whether an update asks for the link again. The answer false
    // means there is no block to show.
    ++linkReads;
    return false;
  }
  std::optional<std::string> InterfaceText() override { return interfaceText; }
  CTextFontInfo TextFont() override { return {"DejaVu Sans Mono", 10, 0}; }
  bool BoldHeadings() override { return true; }
  std::optional<CInterfacePrintFonts> BeginInterfacePrint() override { return std::nullopt; }
  void EndInterfacePrint() override {}

  // Not owned: the test keeps the options alive for as long as a view may read them.
  const CCompilerSettings* options = nullptr;
  // Without a value the document has no interface at all, which is not the same as an empty text.
  std::optional<std::string> interfaceText;
  int linkReads = 0;
};

std::string Declarations(int variables) {
  std::string text = "VAR_INPUT\r\n";
  for (int i = 0; i < variables; ++i)
    text += "  in" + std::to_string(i) + " : BOOL; //input " + std::to_string(i) + "\r\n";
  return text + "END_VAR\r\n";
}

std::string Artifact(const std::string& name) {
  std::filesystem::create_directories(TK_ARTIFACTS_DIR);
  return std::string(TK_ARTIFACTS_DIR) + "/text_view_" + name + ".png";
}

class TextViewTest : public WithFrame {
 protected:
  void SetUp() override {
    WithFrame::SetUp();
    // A skip in the base class only leaves the base's SetUp, so it has to be asked for here before
    // going on.
    if (IsSkipped()) return;
    // The language files are read from the source tree, so the tests need this variable set. The
    // view titles expected below come from them.
    const char* dir = std::getenv("TK_SOURCE_DIR");
    ASSERT_NE(dir, nullptr);
    ASSERT_TRUE(tk::resources::AppResources().Load(
        'a', {.directories = {(std::filesystem::path(dir) / "platform/resources/res").string()}}));
  }
  // A view of `kind` over the frame, read from the source.
  tk::ui::WndPtr<CTqTextView> Show(int kind, int width = 700, int height = 300) {
    tk::ui::WndPtr<CTqTextView> view = MakeTextView(kind);
    // The order counts: the initial update reads the source, so it must be attached by then, and
    // the window must exist. The frame is made larger than the view to leave room for its borders.
    view->AttachSource(&source);
    frame.MoveWindow(0, 0, width + 40, height + 60);
    Pump();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the view.
    EXPECT_TRUE(view->Create(&frame, CRect(0, 0, width, height), WS_CHILD | WS_VISIBLE, 1));
    view->OnInitialUpdate();
    Pump();
    return view;
  }
  // The client point in the middle of line `n`.
  static CPoint PointOfLine(const CTqTextView& view, int n) {
    // Logical y runs downwards into the negative: top margin, n whole lines, then half a line.
    // LogicalToClient then changes the point in place to the client coordinates the mouse handlers
    // take.
    CPoint p(CTqTextView::kMargin + 100,
             -CTqTextView::kMargin - n * view.GetLineHeight() - view.GetLineHeight() / 2);
    view.LogicalToClient(&p);
    return p;
  }
  // A member, so it outlives the views, which are local to the test bodies and keep a pointer to
  // it.
  CFakeSource source;
};

TEST_F(TextViewTest, LinesAreSelectedWithTheMouseAndCopiedAsText) {
  source.interfaceText = Declarations(4);
  auto view = Show(CVwIfx::kViewKind);
  ASSERT_EQ(view->GetTextLines().size(), 6u);
  EXPECT_FALSE(view->HasSelection());
  EXPECT_FALSE(view->CopySelection());
  // A click selects its line; Shift and a click, or a drag, extend from it.
  view->OnLButtonDown(0, PointOfLine(*view, 1));
  view->OnLButtonUp(0, PointOfLine(*view, 1));
  EXPECT_EQ(view->GetSelectedText(), "  in0 : BOOL; //input 0\n");
  view->OnLButtonDown(MK_SHIFT, PointOfLine(*view, 3));
  view->OnLButtonUp(0, PointOfLine(*view, 3));
  EXPECT_EQ(view->GetSelectionFirst(), 1);
  EXPECT_EQ(view->GetSelectionLast(), 3);
  view->OnLButtonDown(0, PointOfLine(*view, 4));
  view->OnMouseMove(MK_LBUTTON, PointOfLine(*view, 2));
  view->OnLButtonUp(0, PointOfLine(*view, 2));
  EXPECT_EQ(view->GetSelectedText(),
            "  in1 : BOOL; //input 1\n  in2 : BOOL; //input 2\n  in3 : BOOL; //input 3\n");
  // Below the last line is the last line; above the first none.
  EXPECT_EQ(view->LineAt(CPoint(20, 290)), 5);
  EXPECT_EQ(view->LineAt(CPoint(20, 0)), -1);
  Pump();
  EXPECT_TRUE(SaveWindowImage(view.get(), Artifact("selection")));

  ASSERT_TRUE(view->CopySelection());
  ASSERT_TRUE(OpenClipboard(view->GetSafeHwnd()));
  std::vector<BYTE> data;
  ASSERT_TRUE(GetClipboardData(CF_TEXT, data));
  CloseClipboard();
  // Clipboard text includes its closing zero, so the expected string has one as well.
  EXPECT_EQ(
      std::string(data.begin(), data.end()),
      std::string("  in1 : BOOL; //input 1\n  in2 : BOOL; //input 2\n  in3 : BOOL; //input 3\n") + '\0');
  // The copy command works on the selection; select all takes every line.
  EXPECT_TRUE(view->Execute(ID_EDIT_SELECT_ALL));
  EXPECT_EQ(view->GetSelectionFirst(), 0);
  EXPECT_EQ(view->GetSelectionLast(), 5);
}

TEST_F(TextViewTest, KeysMoveTheCaretLineAndScrollItIntoSight) {
  source.interfaceText = Declarations(200);
  auto view = Show(CVwIfx::kViewKind, 600, 240);
  ASSERT_EQ(view->GetTextLines().size(), 202u);
  EXPECT_EQ(view->GetDeviceScrollPosition().y, 0);
  view->OnKeyDown(VK_DOWN, 1, 0);
  EXPECT_EQ(view->GetSelectionLast(), 0);
  // The last of 202 lines is number 201; it is selected and scrolled into sight at once.
  view->OnKeyDown(VK_END, 1, 0);
  EXPECT_EQ(view->GetSelectionFirst(), 201);
  EXPECT_GT(view->GetDeviceScrollPosition().y, 0);
  CRect client;
  view->GetClientRect(&client);
  // A point just above the lower edge must hit the last line, which shows that the view scrolled
  // all the way down.
  EXPECT_EQ(view->LineAt(CPoint(20, client.bottom - 4)), 201);
  view->OnKeyDown(VK_PRIOR, 1, 0);
  const int paged = view->GetSelectionFirst();
  // How far a page goes depends on the height of the font, so only a range is checked: up, but by
  // fewer than 51 lines.
  EXPECT_LT(paged, 201);
  EXPECT_GT(paged, 150);
  Pump();
  EXPECT_TRUE(SaveWindowImage(view.get(), Artifact("scrolled")));
  view->OnKeyDown(VK_HOME, 1, 0);
  EXPECT_EQ(view->GetSelectionFirst(), 0);
  EXPECT_EQ(view->GetDeviceScrollPosition().y, 0);
  view->OnKeyDown(VK_ESCAPE, 1, 0);
  EXPECT_FALSE(view->HasSelection());
}

TEST_F(TextViewTest, AnUpdateReadsTheDocumentAgain) {
  source.interfaceText = Declarations(6);
  auto ifx = Show(CVwIfx::kViewKind);
  ifx->SelectLines(5, 7);
  source.interfaceText = Declarations(2);
  ifx->OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(ifx->GetTextLines().size(), 4u);
  EXPECT_FALSE(ifx->HasSelection());  // the selected lines are gone
  source.interfaceText.reset();
  ifx->OnUpdate(nullptr, 0, nullptr);
  EXPECT_TRUE(ifx->GetTextLines().empty());
  EXPECT_FALSE(static_cast<CVwIfx&>(*ifx).HasInterface());
  // Makes room in the shared frame before the next view is created there.
  ifx->DestroyWindow();

  // Declared before the views that read it through the source, so it is destroyed after them.
  CCompilerSettings options;
  source.options = &options;
  auto compile = Show(CCompOptView::kViewKind);
  // The reference stays in use across the update below, so the second check sees the page as
  // filled anew.
  auto& page = static_cast<CCompOptView&>(*compile).Page();
  // The text with this id may appear among the values only when syncAvail is set, which the two
  // checks on either side of the update show.
  EXPECT_EQ(page.OptionValues().find(tk::resources::AppResources().LoadString(50014).value_or("?")),
            std::string::npos);
  options.syncAvail = 1;
  compile->OnUpdate(nullptr, 0, nullptr);
  EXPECT_NE(page.OptionValues().find(tk::resources::AppResources().LoadString(50014).value_or("?")),
            std::string::npos);
  compile->DestroyWindow();

  // The block properties are read once, at the initial update.
  auto properties = Show(CBseView::kViewKind);
  EXPECT_EQ(source.linkReads, 1);
  properties->OnUpdate(nullptr, 0, nullptr);
  EXPECT_EQ(source.linkReads, 1);
  EXPECT_EQ(properties->GetViewTitle(), "Bausteineigenschaften");
}

TEST_F(TextViewTest, PrintCommandsGoToTheProgramsPrintManager) {
  source.interfaceText = Declarations(1);
  auto view = Show(CVwIfx::kViewKind);
  // Without the program's print manager the commands are disabled.
  CCmdUI off;
  // The view answers for the command even when it cannot print: the call returns true and the item
  // is disabled, whereas Execute returns false.
  EXPECT_TRUE(view->OnCmdMsg(ID_FILE_PRINT, CCmdTarget::Query::update, &off));
  EXPECT_FALSE(off.enabled());
  EXPECT_FALSE(view->Execute(ID_FILE_PRINT_PREVIEW));
  std::vector<UINT> run;
  view->printCommands = [&run](UINT id, CCmdTarget::Query query, CCmdUI* ui) {
    // The hook is asked for the state as well as for execution, so only execution is recorded, and
    // ui may be null.
    if (query == CCmdTarget::Query::execute) run.push_back(id);
    if (ui != nullptr) ui->Enable(TRUE);
    return true;
  };
  for (UINT id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, 32868u, 32886u}) EXPECT_TRUE(view->Execute(id));
  EXPECT_EQ(run, (std::vector<UINT>{ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, 32868u, 32886u}));
  view->SetPrintChainTarget(view.get(), 57607);
  view->SetPageOffset(3);
  EXPECT_EQ(view->GetPrintChainTarget(), view.get());
  EXPECT_EQ(view->GetPageOffset(), 3);
}

TEST_F(TextViewTest, TheCompileOptionsStandBesideTheirLabels) {
  // No window is needed: Fill sets the page directly, and the recording DC keeps each drawing call
  // for inspection.
  CCompOptView view;
  view.Fill(CCompilerSettings(), CTextFontInfo{"DejaVu Sans Mono", 10, 0}, true);
  CRecordingDC dc;
  // Has to come before OnDraw, as it prepares the DC for the view's units; the distance checked
  // below is in pixels.
  view.OnPrepareDC(&dc, nullptr);
  view.OnDraw(&dc);
  std::vector<DrawRecord> texts;
  for (const DrawRecord& r : dc.Records()) {
    if (r.op == "drawtext") texts.push_back(r);
  }
  // Each column is drawn as one text with all its lines, the labels first.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, view.Page().OptionLabels());
  EXPECT_EQ(texts[1].text, view.Page().OptionValues());
  // The values stand 15 cm to the right of the labels.
  const long shift = texts[1].args[0] - texts[0].args[0];
  // 15 cm are 1500 tenths of a millimetre, and an inch has 254 of them: at 96 pixels an inch that
  // is about 566. The tolerance of 2 allows for rounding.
  EXPECT_NEAR(shift, 1500 * 96 / 254, 2);
}

TEST_F(TextViewTest, Pictures) {
  CCompilerSettings options;
  options.syncAvail = 1;
  options.permInterlockManual = 1;
  options.messageUse = 1026;
  source.options = &options;
  auto compile = Show(CCompOptView::kViewKind, 860, 420);
  EXPECT_EQ(compile->GetViewTitle(), "Compileroptionen");
  EXPECT_TRUE(SaveWindowImage(compile.get(), Artifact("compile_options")));
  // The frame is used again for the second picture, so the first view must be gone by then.
  compile->DestroyWindow();
  source.interfaceText =
      "VAR_INPUT\r\n  start : BOOL; //go\r\nEND_VAR\r\nVAR_OUTPUT\r\n  done : BOOL;\r\nEND_VAR\r\n"
      "VAR\r\n  count : INT := 5;\r\nEND_VAR\r\n";
  auto ifx = Show(CVwIfx::kViewKind, 600, 300);
  EXPECT_EQ(ifx->GetViewTitle(), "Variablen");
  EXPECT_TRUE(SaveWindowImage(ifx.get(), Artifact("interface")));
}

}  // namespace text_view_test
