// Smoke program: a main frame with a child window, a docked bar, a toolbar
// and a status bar; figures drawn through the drawing layer; one page printed
// to PDF; a screenshot of the frame. It ends by itself and answers 0 when
// every step worked.
//
//   tk_ui_smoke <output directory>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ui/app.h"
#include "platform/base/codepage.h"
#include "platform/ui/bars.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/registered_names.h"
#include "platform/ui/view.h"
#include "platform/ui/window_image.h"
#include "tests/ui/gui_lsan.h"


namespace {

constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_ZOOM = 33001;
constexpr UINT ID_ZOOM_BOX = 33002;
constexpr UINT ID_INDICATOR_ZOOM = 33010;
constexpr UINT ID_BAR_OPERANDS = 33020;
constexpr UINT kStepTimer = 1;
constexpr UINT kGiveUpTimer = 2;

// Figures in 0.1 mm, y up (MM_LOMETRIC), as a chart view would draw them.
void DrawFigures(CDC* dc) {
  dc->SaveDC();
  dc->SetMapMode(MM_LOMETRIC);
  CPen frame(PS_SOLID, 5, RGB(0, 0, 0));
  CBrush step(RGB(255, 255, 204));
  CPen* oldPen = dc->SelectObject(&frame);
  CBrush* oldBrush = dc->SelectObject(&step);
  dc->Rectangle(100, -100, 500, -300);
  dc->RoundRect(100, -500, 500, -700, 60, 60);
  dc->MoveTo(300, -300);
  dc->LineTo(300, -500);
  CBrush cond(RGB(204, 229, 255));
  dc->SelectObject(&cond);
  dc->Ellipse(650, -100, 1000, -300);
  const POINT diamond[] = {{825, -420}, {975, -560}, {825, -700}, {675, -560}};
  dc->Polygon(diamond, 4);
  dc->SetBkMode(TRANSPARENT);
  CRect text(110, -110, 490, -290);
  dc->DrawText("S1 Initialisierung", &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  CRect text2(110, -510, 490, -690);
  dc->DrawText("S2 Betrieb", &text2, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
  dc->RestoreDC(-1);
}

class CFigureView : public CView {
 public:
  void OnDraw(CDC* dc) override {
    CRect client;
    GetClientRect(&client);
    if (!dc->IsPrinting()) dc->FillSolidRect(&client, RGB(255, 255, 255));
    DrawFigures(dc);
  }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    DrawFigures(dc);
    dc->TextOut(info->m_rectDraw.left + 50, info->m_rectDraw.top + 50, "Seite 1");
  }
  void OnSize(UINT, int cx, int cy) override { Invalidate(); }
};

class CChildFrame : public CMDIChildWnd {
 public:
  bool Build(CMDIFrameWnd* parent) {
    if (!Create("Block FB 10", parent)) return false;
    if (!view.Create(this, CRect(0, 0, 600, 400), WS_CHILD | WS_VISIBLE, 0xE900)) return false;
    SetActiveView(&view);
    return true;
  }
  void OnSize(UINT, int cx, int cy) override { view.MoveWindow(0, 0, cx, cy); }
  CFigureView view;
};

class COperandBar : public CControlBar {
 public:
  void OnDraw(CDC* dc) override {
    CRect r;
    GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(240, 240, 240));
    dc->SetBkMode(TRANSPARENT);
    const char* rows[] = {"E 1.0  Start", "E 1.1  Stopp", "A 4.0  Motor"};
    int y = 8;
    for (const char* row : rows) {
      dc->TextOut(8, y, row);
      y += 20;
    }
  }
  void OnSize(UINT, int, int) override { Invalidate(); }
};

class CMainFrame : public CMDIFrameWnd {
 public:
  explicit CMainFrame(std::filesystem::path out) : out_(std::move(out)) {
    MapCommand(ID_FILE_NEW, [this] { ++newCount; });
    MapUpdateCommandUI(ID_INDICATOR_ZOOM, [](CCmdUI* ui) { ui->SetText("100%"); });
  }

  bool Build() {
    if (!Create("Smoke", CRect(0, 0, 900, 600))) return false;
    EnableDocking();
    toolbar.Create(this, "Standard", AFX_IDW_TOOLBAR);
    toolbar.AddButton(ID_FILE_NEW, "Neu", [](CDC* dc) {
      CBrush b(RGB(255, 255, 255));
      dc->SelectObject(&b);
      dc->Rectangle(3, 1, 13, 15);
    });
    toolbar.AddDropDownButton(ID_ZOOM, "Zoom", [](CDC* dc) {
      CBrush b(RGB(0, 120, 215));
      dc->SelectObject(&b);
      dc->Ellipse(2, 2, 12, 12);
    });
    toolbar.AddSeparator();
    zoom = toolbar.AddComboBox(ID_ZOOM_BOX, 90, {"50%", "75%", "100%", "150%", "200%"});
    zoom->SetCurSel(2);
    toolbar.Realize();

    bar.Create(this, "Operanden", ID_BAR_OPERANDS, CSize(220, 200));
    DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);

    status.Create(this);
    const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR, ID_INDICATOR_ZOOM, ID_SEPARATOR};
    status.SetIndicators(panes, 4);
    status.SetPaneWidth(1, 120);
    status.SetPaneWidth(3, 60);
    status.SetPaneText(0, "Bereit");
    status.SetPaneDraw(3, [](CDC* dc, const CRect& r) {
      dc->FillSolidRect(&r, RGB(0, 160, 0));  // an online lamp
    });

    if (!child.Build(this)) return false;
    ShowWindow(SW_SHOW);
    child.MDIActivate();
    RecalcLayout();
    SetTimer(kStepTimer, 800);
    SetTimer(kGiveUpTimer, 30000);
    return true;
  }

  void OnTimer(UINT_PTR id) override {
    if (id == kGiveUpTimer) {
      std::fprintf(stderr, "smoke: gave up waiting\n");
      PostQuitMessage(2);
      return;
    }
    if (++steps_ == 1) {  // let the frame settle once, then check and record
      status.BeginProgress(1, 10);
      status.SetProgress(7);
      return;
    }
    KillTimer(kStepTimer);
    PostQuitMessage(Check());
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == RegisterWindowMessage("AUT_ONLINE")) return 1;
    return CMDIFrameWnd::WindowProc(message, wParam, lParam);
  }

  int newCount = 0;
  int idleCalls = 0;
  CToolBar toolbar;
  COperandBar bar;
  CStatusBar status;
  CComboBox* zoom = nullptr;
  CChildFrame child;

 private:
  int Check() {
    int failures = 0;
    auto expect = [&failures](bool ok, const char* what) {
      if (!ok) {
        std::fprintf(stderr, "smoke: %s failed\n", what);
        ++failures;
      }
    };
    // command routing from the frame, registered message by name
    expect(SendMessage(WM_COMMAND, ID_FILE_NEW, 0) != 0 && newCount == 1, "command");
    expect(SendMessage(RegisterWindowMessage("aut_online"), 0, 0) == 1, "registered message");
    expect(MDIGetActive() == &child, "active child");
    OnUpdateCmdUI();
    expect(status.GetPaneText(2) == "100%", "status pane update");
    expect(status.GetProgress() == 7, "progress pane");
    expect(toolbar.IsButtonEnabled(ID_FILE_NEW) && !toolbar.IsButtonEnabled(ID_ZOOM), "toolbar update");
    expect(zoom->GetText() == "100%", "zoom box");
    expect(idleCalls > 0, "idle processing");
    // dock state round trip
    CDockState state;
    GetDockState(state);
    const CControlBarInfo* info = state.Find(ID_BAR_OPERANDS);
    expect(info != nullptr && info->m_nDockBarID == AFX_IDW_DOCKBAR_LEFT && info->m_bVisible, "dock state");
    WINDOWPLACEMENT wp;
    expect(GetWindowPlacement(&wp) && wp.rcNormalPosition.right > wp.rcNormalPosition.left, "placement");
    // clipboard: a registered format and text, read back through the desktop's clipboard
    const UINT chartFormat = RegisterClipboardFormat("TkChartObjects");
    const std::vector<BYTE> chart{1, 0, 2, 0xFF};
    const std::string cp = tk::Utf8ToCp1252("Schritt Größe");
    bool wrote = OpenClipboard(m_hWnd) && EmptyClipboard() && SetClipboardData(chartFormat, chart) &&
                 SetClipboardData(CF_TEXT, std::vector<BYTE>(cp.begin(), cp.end()));
    wrote = CloseClipboard() && wrote;
    expect(wrote, "clipboard write");
    std::vector<BYTE> gotChart, gotText;
    bool read = OpenClipboard(m_hWnd) && IsClipboardFormatAvailable(chartFormat) &&
                GetClipboardData(chartFormat, gotChart) && GetClipboardData(CF_TEXT, gotText);
    read = CloseClipboard() && read;
    expect(read && gotChart == chart, "clipboard registered format");
    expect(read && std::string(gotText.begin(), gotText.end()) == cp + std::string(1, '\0'), "clipboard text");
    expect(!IsClipboardFormatAvailable(RegisterClipboardFormat("TkNeverSet")), "clipboard absent format");
    // printing and the screenshot
    expect(PrintToPdf(child.view, (out_ / "smoke.pdf").string()), "print to PDF");
    expect(SaveWindowImage(this, (out_ / "smoke.png").string()), "screenshot");
    status.EndProgress();
    return failures == 0 ? 0 : 1;
  }

  std::filesystem::path out_;
  int steps_ = 0;
};

class CSmokeApp : public CWinApp {
 public:
  explicit CSmokeApp(std::filesystem::path out) : out_(std::move(out)) {}
  BOOL OnIdle(LONG count) override {
    if (auto* f = dynamic_cast<CMainFrame*>(m_pMainWnd.get()); f != nullptr) ++f->idleCalls;
    return CWinApp::OnIdle(count);
  }
  BOOL InitInstance() override {
    auto frame = std::make_unique<CMainFrame>(out_);
    if (!frame->Build()) return FALSE;
    m_pMainWnd = std::move(frame);
    return TRUE;
  }

 private:
  std::filesystem::path out_;
};

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out = argc > 1 ? argv[1] : ".";
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  CSmokeApp app(out);
  return app.Run(1, argv);
}
