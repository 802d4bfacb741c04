// The examples of docs/drawing.md and docs/ui.md, compiled and run. The code
// between the [doc:...] markers is the doc's code block of that name,
// character for character; a test below keeps the two the same.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/draw/dc.h"
#include "platform/draw/targets.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/view.h"
#include "tests/ui/gui_test.h"

namespace example {

constexpr UINT ID_EDIT_COPY = 0xE122;

// [doc:drawing]
// A step's body: 0.5 mm outline, rounded corners, the name centred inside.
constexpr int kOutlineWidth = 5;   // logical units of 0.1 mm
constexpr int kCornerSize = 110;   // 11 mm
constexpr int kTextMargin = 4;
constexpr COLORREF kOutline = RGB(0, 0, 0);
constexpr COLORREF kBody = RGB(255, 255, 200);

struct CStepFigure {
  CRect box;
  std::string name;

  void DrawContent(CDC& dc) const {
    CDCStateGuard keep(dc);  // objects, colours and modes come back at the end
    CPen pen(PS_SOLID, kOutlineWidth, kOutline);
    CBrush body(kBody);
    dc.SelectObject(&pen);
    dc.SelectObject(&body);
    dc.RoundRect(box.left, box.top, box.right, box.bottom, kCornerSize, kCornerSize);
    dc.SetBkMode(TRANSPARENT);
    CRect text(box.left + kTextMargin, box.top, box.right - kTextMargin, box.bottom);
    dc.DrawText(name, &text, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);
  }
};
// [/doc:drawing]

// [doc:window]
// The operand view's protocol: the observer posts this when operands changed.
constexpr UINT WM_OPERANDS_CHANGED = WM_USER + 200;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshDelayMs = 300;

class COperandView : public CView {
 public:
  COperandView() {
    MapCommand(ID_EDIT_COPY, [this] { Copy(); });
    MapUpdateCommandUI(ID_EDIT_COPY, [this](CCmdUI* ui) { ui->Enable(HasSelection()); });
  }
  void OnDraw(CDC* dc) override {
    CDCStateGuard keep(*dc);
    dc->SetMapMode(MM_LOMETRIC);
    // ... the rows
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_OPERANDS_CHANGED) {  // refresh once the changes settle
      SetTimer(kRefreshTimer, kRefreshDelayMs);
      return 0;
    }
    return CView::WindowProc(message, wParam, lParam);
  }
  void OnTimer(UINT_PTR id) override {
    if (id != kRefreshTimer) return;
    KillTimer(kRefreshTimer);
    ++refreshes;
    Invalidate();
  }
  int refreshes = 0;

 private:
  bool HasSelection() const { return selected_ >= 0; }
  void Copy() {}
  int selected_ = -1;
};

// Another thread knows the view only by its handle, taken on the UI thread:
// once the view has gone, PostMessage fails instead of reaching a freed window.
void WatchOperands(std::stop_token stop, HWND view, std::atomic<int>& changes) {
  while (!stop.stop_requested() && changes.load() > 0) {
    if (!::PostMessage(view, WM_OPERANDS_CHANGED, 0, 0)) return;
    --changes;
  }
}
// On the UI thread:  std::jthread watcher(WatchOperands, view.m_hWnd, std::ref(changes));
// [/doc:window]

}  // namespace example

namespace {

// The named code block of a doc and the marked region of this file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const auto a = text.find(open);
  if (a == std::string::npos) return {};
  const auto start = text.find('\n', a) + 1;
  const auto end = text.find(close, start);
  if (end == std::string::npos) return {};
  return text.substr(start, text.rfind('\n', end) + 1 - start);
}

TEST(DocExample, TheDocShowsTheCompiledCode) {
  const char* root = std::getenv("TK_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const std::string self = Slurp(std::string(root) + "/tests/ui/doc_examples_test.cpp");
  struct Example {
    const char* name;
    const char* doc;
  };
  for (const Example& example : {Example{"drawing", "docs/drawing.md"}, Example{"window", "docs/ui.md"}}) {
    const std::string name = example.name;
    const std::string doc = Slurp(std::string(root) + "/" + example.doc);
    const std::string code = Between(self, "// [doc:" + name + "]", "// [/doc:" + name + "]");
    ASSERT_FALSE(code.empty()) << name;
    const std::string block = Between(doc, "```cpp " + name, "```");
    EXPECT_EQ(block, code) << example.doc << "'s block \"" << name << "\" differs from the compiled example";
  }
}

TEST(DocExample, TheFigureLeavesTheDcAsItFoundIt) {
  CRecordingDC dc;
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(25400, 25400);
  dc.SetViewportExt(96, 96);
  CPen* before = dc.GetCurrentPen();
  example::CStepFigure step{CRect(0, 0, 400, 200), "S1 Start"};
  step.DrawContent(dc);
  EXPECT_EQ(dc.GetCurrentPen(), before);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
  bool rounded = false;
  for (const DrawRecord& r : dc.Records()) rounded = rounded || r.op == "roundrect";
  EXPECT_TRUE(rounded) << dc.Dump();
}

TEST(DocExample, AnotherThreadPostsToTheViewByItsHandle) {
  if (!GuiUp()) GTEST_SKIP() << "no display";
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create("operands"));
  auto view = tk::ui::MakeWnd<example::COperandView>();
  ASSERT_TRUE(view->Create(&frame, CRect(0, 0, 200, 100), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST));

  std::atomic<int> changes{3};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  {
    std::jthread watcher(example::WatchOperands, view->m_hWnd, std::ref(changes));
    while (changes.load() > 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }  // asked to stop and joined
  EXPECT_EQ(changes.load(), 0);
  // The UI thread's loop: posted messages first, then the timer once due.
  MSG m;
  while (view->refreshes == 0 && std::chrono::steady_clock::now() < until) {
    if (tk::ui::ThreadQueue().Peek(m)) tk::ui::CMessageQueue::Dispatch(m);
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(view->refreshes, 1);  // three changes, one refresh

  // once the view has gone, the watcher's posts fail instead of reaching it
  const HWND gone = view->m_hWnd;
  view.reset();
  changes = 1;
  example::WatchOperands(std::stop_token(), gone, changes);
  EXPECT_EQ(changes.load(), 1);
}

}  // namespace
