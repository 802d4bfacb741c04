#include "platform/ui/wnd.h"

#include <cairo.h>
#include <dlfcn.h>
#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/bookctrl.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/textctrl.h>
#include <wx/window.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/resources/language_resources.h"
#include "platform/ui/app.h"
#include "platform/ui/key_state.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/plain_window.h"
#include "platform/ui/redraw_watch.h"
#include "platform/ui/wx_access.h"

namespace {

HWND g_capture = 0;

// The windows that hear of requests to draw them anew.
std::unordered_map<HWND, tk::ui::RedrawRequested>& redrawWatches() {
  // Kept for the process's life: nothing runs at exit.
  static auto* watches = new std::unordered_map<HWND, tk::ui::RedrawRequested>();
  return *watches;
}
void redrawRequested(HWND hwnd, const RECT* rect) {
  auto& watches = redrawWatches();
  if (watches.empty()) return;
  if (auto it = watches.find(hwnd); it != watches.end()) it->second(rect);
}

#ifdef __WXGTK__
// The toolkit's functions, taken from the process (the toolkit is loaded
// already) so that the window layer needs no toolkit headers.
struct GtkScrolling {
  using TypeOf = unsigned long (*)();
  using IsA = int (*)(void*, unsigned long);
  using SetFlag = void (*)(void*, int);
  using Children = void* (*)(void*);  // a GList* of the container's children
  using ListFree = void (*)(void*);
  using GetPolicy = void (*)(void*, int*, int*);
  using SetPolicy = void (*)(void*, int, int);
  using SetResizeMode = void (*)(void*, int);
  TypeOf scrolledType = nullptr;
  TypeOf containerType = nullptr;
  IsA isA = nullptr;
  SetFlag setOverlay = nullptr;
  Children children = nullptr;
  ListFree listFree = nullptr;
  GetPolicy getPolicy = nullptr;
  SetPolicy setPolicy = nullptr;
  SetResizeMode setResizeMode = nullptr;  // optional
  template <typename F>
  static bool Take(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
    return f != nullptr;
  }
  bool Load() {
    return Take(scrolledType, "gtk_scrolled_window_get_type") && Take(containerType, "gtk_container_get_type") &&
           Take(isA, "g_type_check_instance_is_a") &&
           Take(setOverlay, "gtk_scrolled_window_set_overlay_scrolling") &&
           Take(children, "gtk_container_get_children") && Take(listFree, "g_list_free") &&
           Take(getPolicy, "gtk_scrolled_window_get_policy") && Take(setPolicy, "gtk_scrolled_window_set_policy");
  }
  static const GtkScrolling& Functions() {
    static const GtkScrolling gtk = [] {
      GtkScrolling g;
      if (!g.Load()) g.setOverlay = nullptr;
      Take(g.setResizeMode, "gtk_container_set_resize_mode");
      return g;
    }();
    return gtk;
  }
  bool Usable() const { return setOverlay != nullptr; }
  void Place(void* widget) const {
    if (isA(widget, scrolledType())) setOverlay(widget, 0);
    if (!isA(widget, containerType())) return;
    struct List {
      void* data;
      List* next;
      List* prev;
    };
    auto* list = static_cast<List*>(children(widget));
    for (const List* l = list; l != nullptr; l = l->next) Place(l->data);
    listFree(list);
  }
};
#endif

// Scroll bars stand beside the view, as users of a desktop tool know them,
// in every window the layer makes (and those the toolkit made inside it so
// far): overlay bars fade in and out over the view's edge, and each frame of
// the fade draws the whole view again.
void placeScrollBarsBeside(wxWindow* w) {
#ifdef __WXGTK__
  const GtkScrolling& gtk = GtkScrolling::Functions();
  if (gtk.Usable() && w->GetHandle() != nullptr) gtk.Place(w->GetHandle());
#else
  (void)w;
#endif
}

// A bar's new position makes GTK lay the bar out again, and that layout went
// up to the top-level window and down again through the frame's widgets
// (about twenty on every scroll of a chart view). The scrolled area of one of
// the layer's own windows (not a control) takes the layouts of what is inside
// it itself (GTK_RESIZE_QUEUE): its size is the one the layer gives it,
// whatever its bars and content ask for. A control's content may size the
// window around it (a drop-down list fits its entries), so its layouts still
// go up.
void keepLayoutsInside(wxWindow* w) {
#ifdef __WXGTK__
  const GtkScrolling& gtk = GtkScrolling::Functions();
  void* widget = w->GetHandle();
  constexpr int kResizeQueue = 1;
  if (gtk.Usable() && gtk.setResizeMode != nullptr && widget != nullptr &&
      gtk.isA(widget, gtk.scrolledType()))
    gtk.setResizeMode(widget, kResizeQueue);
#else
  (void)w;
#endif
}

// Shows or hides a bar of a window as its range asks (the window layer
// decides it, as the system does), instead of the toolkit's automatic bars:
// those lay the window's content out twice whenever a bar's position moves
// (once without the bars, once with them), and the view got two size
// messages on every scroll.
void showScrollBar(wxWindow* w, int orient, bool shown) {
#ifdef __WXGTK__
  const GtkScrolling& gtk = GtkScrolling::Functions();
  void* widget = w->GetHandle();
  if (!gtk.Usable() || widget == nullptr || !gtk.isA(widget, gtk.scrolledType())) return;
  constexpr int kAlways = 0, kExternal = 3;  // GtkPolicyType: shown, or hidden keeping the size
  int horizontal = 0, vertical = 0;
  gtk.getPolicy(widget, &horizontal, &vertical);
  int& policy = orient == wxHORIZONTAL ? horizontal : vertical;
  const int wanted = shown ? kAlways : kExternal;
  if (policy == wanted) return;
  policy = wanted;
  gtk.setPolicy(widget, horizontal, vertical);
#else
  (void)w, (void)orient, (void)shown;
#endif
}

// Where on the screen the pointer was at the toolkit's input event being
// handled, from the event itself: asking the display (the pointer, or the
// window's corner for ClientToScreen) is a round trip to the server. With
// `wheel` only a wheel event counts, else any pointer event (motion,
// crossing, button). nullopt when no such event is being handled (one made
// by a test).
std::optional<wxPoint> eventScreenPoint(bool wheel) {
#ifdef __WXGTK__
  struct Gdk {
    using Current = void* (*)();
    using Type = int (*)(const void*);
    using RootCoords = int (*)(const void*, double*, double*);
    using Free = void (*)(void*);
    Current current = nullptr;
    Type type = nullptr;
    RootCoords root = nullptr;
    Free free = nullptr;
  };
  static const Gdk gdk = [] {
    Gdk g;
    g.current = reinterpret_cast<Gdk::Current>(::dlsym(RTLD_DEFAULT, "gtk_get_current_event"));
    g.type = reinterpret_cast<Gdk::Type>(::dlsym(RTLD_DEFAULT, "gdk_event_get_event_type"));
    g.root = reinterpret_cast<Gdk::RootCoords>(::dlsym(RTLD_DEFAULT, "gdk_event_get_root_coords"));
    g.free = reinterpret_cast<Gdk::Free>(::dlsym(RTLD_DEFAULT, "gdk_event_free"));
    if (!g.type || !g.root || !g.free) g.current = nullptr;
    return g;
  }();
  if (gdk.current == nullptr) return std::nullopt;
  void* event = gdk.current();
  if (event == nullptr) return std::nullopt;
  // GdkEventType: motion 3, button presses and release 4 to 7, crossings 10
  // and 11, scroll 31.
  constexpr int kGdkScroll = 31;
  const int type = gdk.type(event);
  const bool pointer = type == 3 || (type >= 4 && type <= 7) || type == 10 || type == 11 || type == kGdkScroll;
  std::optional<wxPoint> at;
  double x = 0, y = 0;
  if ((wheel ? type == kGdkScroll : pointer) && gdk.root(event, &x, &y))
    at = wxPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
  gdk.free(event);
  return at;
#else
  return std::nullopt;
#endif
}

// Input goes through the application's PreTranslateMessage (the window, its
// parents, the application) before the window gets it, as queued input would.
bool pretranslated(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWinApp* app = AfxGetApp();
  MSG m{hwnd, message, wParam, lParam};
  return app != nullptr && app->PreTranslateMessage(&m);
}

WPARAM mouseFlags(const wxMouseState& m) {
  WPARAM f = 0;
  if (m.LeftIsDown()) f |= MK_LBUTTON;
  if (m.RightIsDown()) f |= MK_RBUTTON;
  if (m.MiddleIsDown()) f |= MK_MBUTTON;
  if (m.ShiftDown()) f |= MK_SHIFT;
  if (m.ControlDown()) f |= MK_CONTROL;
  return f;
}

UINT scrollCode(wxEventType t) {
  if (t == wxEVT_SCROLLWIN_LINEUP) return SB_LINEUP;
  if (t == wxEVT_SCROLLWIN_LINEDOWN) return SB_LINEDOWN;
  if (t == wxEVT_SCROLLWIN_PAGEUP) return SB_PAGEUP;
  if (t == wxEVT_SCROLLWIN_PAGEDOWN) return SB_PAGEDOWN;
  if (t == wxEVT_SCROLLWIN_THUMBTRACK) return SB_THUMBTRACK;
  if (t == wxEVT_SCROLLWIN_THUMBRELEASE) return SB_THUMBPOSITION;
  if (t == wxEVT_SCROLLWIN_TOP) return SB_TOP;
  if (t == wxEVT_SCROLLWIN_BOTTOM) return SB_BOTTOM;
  return SB_ENDSCROLL;
}

struct CursorEntry {
  UINT_PTR id;
  wxStockCursor stock;
};
constexpr CursorEntry kCursors[] = {
    {IDC_ARROW, wxCURSOR_ARROW},     {IDC_IBEAM, wxCURSOR_IBEAM},           {IDC_WAIT, wxCURSOR_WAIT},
    {IDC_CROSS, wxCURSOR_CROSS},     {IDC_SIZEALL, wxCURSOR_SIZING},        {IDC_SIZEWE, wxCURSOR_SIZEWE},
    {IDC_SIZENS, wxCURSOR_SIZENS},   {IDC_NO, wxCURSOR_NO_ENTRY},           {IDC_HAND, wxCURSOR_HAND},
    {IDC_APPSTARTING, wxCURSOR_ARROWWAIT}, {IDC_HELP, wxCURSOR_QUESTION_ARROW},
};
HCURSOR g_cursor = 0;
bool g_answeringSetCursor = false;  // a window's WM_SETCURSOR is being answered
// Where the pointer event that asks for the cursor found the pointer.
std::optional<wxPoint> g_setCursorPoint;
HWND g_locked = 0;  // the window whose painting is locked

// The input message being handled for a window, and whether its handler
// left it to the toolkit (CWnd::Default). Nested deliveries stack.
struct PassOn {
  const CWnd* wnd;
  bool pass;
  PassOn* outer;
};
PassOn* g_passOn = nullptr;

// Runs an input message through the window; true when the toolkit should
// handle the event as well (the handler called Default and the window is
// still there).
bool deliver(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND h = wnd->m_hWnd;
  PassOn frame{wnd, false, g_passOn};
  g_passOn = &frame;
  struct Restore {
    PassOn* outer;
    ~Restore() { g_passOn = outer; }
  } restore{frame.outer};
  wnd->ReceiveMessage(message, wParam, lParam);
  return frame.pass && tk::ui::LookupWindowHandle(h) != nullptr;
}

// The CWnd of a toolkit window or of the nearest window above it.
HWND handleAbove(wxWindow* w) {
  for (; w != nullptr; w = w->GetParent())
    if (auto* c = static_cast<CWnd*>(w->GetClientData()); c != nullptr) return c->m_hWnd;
  return 0;
}

bool extendedKey(int k) {
  switch (k) {
    case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: case WXK_HOME: case WXK_END:
    case WXK_PAGEUP: case WXK_PAGEDOWN: case WXK_INSERT: case WXK_DELETE: case WXK_NUMPAD_ENTER:
    case WXK_NUMPAD_DIVIDE:
      return true;
    default:
      return false;
  }
}

// The keys with which the toolkit moves the focus or scrolls.
bool movingKey(int k) {
  switch (k) {
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_UP:
    case WXK_DOWN:
    case WXK_HOME:
    case WXK_END:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_UP:
    case WXK_NUMPAD_DOWN:
    case WXK_NUMPAD_HOME:
    case WXK_NUMPAD_END:
    case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN:
      return true;
    default:
      return false;
  }
}

// The classic lParam of a key message: repeat count 1 (each repeat comes as
// a message of its own), scan code, extended key, Alt, previous state, release.
LPARAM keyData(const wxKeyEvent& e, bool down, bool wasDown) {
  const std::uint32_t raw = e.GetRawKeyFlags();
  UINT flags = raw >= 8 ? ((raw - 8) & 0xFF) : 0;  // display-server key codes are scan codes + 8
  if (extendedKey(e.GetKeyCode())) flags |= KF_EXTENDED;
  if (e.AltDown()) flags |= KF_ALTDOWN;
  if (wasDown || !down) flags |= KF_REPEAT;
  if (!down) flags |= KF_UP;
  return static_cast<LPARAM>(static_cast<DWORD>(flags) << 16 | 1u);
}
LPARAM g_lastKeyDown = 1;  // WM_CHAR carries the data of the key press that made it

}  // namespace

UINT VirtualKeyFromWx(int k) {
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return static_cast<UINT>(k);
  if (k >= 'a' && k <= 'z') return static_cast<UINT>(k - 'a' + 'A');
  if (k >= WXK_F1 && k <= WXK_F12) return VK_F1 + static_cast<UINT>(k - WXK_F1);
  if (k >= WXK_NUMPAD0 && k <= WXK_NUMPAD9) return VK_NUMPAD0 + static_cast<UINT>(k - WXK_NUMPAD0);
  switch (k) {
    case WXK_BACK: return VK_BACK;
    case WXK_TAB: return VK_TAB;
    case WXK_RETURN: case WXK_NUMPAD_ENTER: return VK_RETURN;
    case WXK_ESCAPE: return VK_ESCAPE;
    case WXK_SPACE: return VK_SPACE;
    case WXK_DELETE: case WXK_NUMPAD_DELETE: return VK_DELETE;
    case WXK_INSERT: case WXK_NUMPAD_INSERT: return VK_INSERT;
    case WXK_SHIFT: return VK_SHIFT;
    case WXK_CONTROL: return VK_CONTROL;
    case WXK_ALT: return VK_MENU;
    case WXK_PAUSE: return VK_PAUSE;
    case WXK_CAPITAL: return VK_CAPITAL;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return VK_PRIOR;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return VK_NEXT;
    case WXK_END: case WXK_NUMPAD_END: return VK_END;
    case WXK_HOME: case WXK_NUMPAD_HOME: return VK_HOME;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return VK_LEFT;
    case WXK_UP: case WXK_NUMPAD_UP: return VK_UP;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return VK_RIGHT;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return VK_DOWN;
    case WXK_ADD: case WXK_NUMPAD_ADD: case '+': return VK_ADD;
    case WXK_SUBTRACT: case WXK_NUMPAD_SUBTRACT: case '-': return VK_SUBTRACT;
    case WXK_MULTIPLY: case WXK_NUMPAD_MULTIPLY: return VK_MULTIPLY;
    case WXK_DIVIDE: case WXK_NUMPAD_DIVIDE: return VK_DIVIDE;
    case WXK_DECIMAL: case WXK_NUMPAD_DECIMAL: return VK_DECIMAL;
    case WXK_NUMLOCK: return VK_NUMLOCK;
    case WXK_SCROLL: return VK_SCROLL;
    default: return 0;
  }
}

// ---- CPaintDC -----------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) {
  const wxRect box = wnd->wx_->GetUpdateRegion().GetBox();
  m_rcPaint = CRect(box.x, box.y, box.x + box.width, box.y + box.height);
  // Inside the toolkit's paint the window's own context is at hand (the
  // device context keeps the caller's state and gives it back); the
  // toolkit's paint context would only be made around it to hand it on.
  cairo_t* cr = wnd->wx_->GTKPaintContext();
  if (cr == nullptr) {
    paint_ = std::make_unique<wxPaintDC>(wnd->wx_);
    wxGraphicsContext* gc = paint_->GetGraphicsContext();
    if (gc == nullptr) {
      gc_.reset(wxGraphicsContext::Create(*paint_));
      gc = gc_.get();
    }
    cr = static_cast<cairo_t*>(gc->GetNativeContext());
  }
  DeviceInfo info;
  const wxSize client = wnd->wx_->GetClientSize();
  info.widthPx = client.x;
  info.heightPx = client.y;
  dc_ = std::make_unique<CCairoDC>(cr, info);
}

CPaintDC::~CPaintDC() = default;

// ---- CClientDC ----------------------------------------------------------------

struct CClientDC::Impl {
  std::unique_ptr<wxClientDC> client;
  std::unique_ptr<wxGraphicsContext> gc;
};

CClientDC::CClientDC(CWnd* wnd) : impl_(std::make_unique<Impl>()) {
  wxWindow* w = tk::ui::WxOf(wnd);
  DeviceInfo info;
  cairo_t* cr = nullptr;
  if (w != nullptr) {
    impl_->client = std::make_unique<wxClientDC>(w);
    wxGraphicsContext* gc = impl_->client->GetGraphicsContext();
    if (gc == nullptr) {
      impl_->gc.reset(wxGraphicsContext::Create(*impl_->client));
      gc = impl_->gc.get();
    }
    if (gc != nullptr) cr = static_cast<cairo_t*>(gc->GetNativeContext());
    const wxSize client = w->GetClientSize();
    info.widthPx = client.x;
    info.heightPx = client.y;
  }
  // Without a window (or a context) the DC measures and draws nothing.
  dc_ = std::make_unique<CCairoDC>(cr, info);
}

CClientDC::~CClientDC() {
  dc_.reset();  // lets go of the cairo context before its owners go
  if (impl_->gc) impl_->gc->Flush();
}

// ---- CWnd ---------------------------------------------------------------------

CWnd::CWnd() = default;

// Only CWnd's own handlers can run here: a derived class is gone already.
// Owners therefore destroy the window first (WndPtr does).
CWnd::~CWnd() { DestroyWindow(); }

void tk::ui::CWndDeleter::operator()(CWnd* wnd) const {
  if (wnd == nullptr) return;
  wnd->DestroyWindow();
  std::default_delete<CWnd>()(wnd);
}

CWnd* CWnd::FromHandle(HWND hwnd) { return dynamic_cast<CWnd*>(tk::ui::LookupWindowHandle(hwnd)); }

void* CWnd::NativeWindow() const { return wx_; }

namespace {
// The toolkit window of a handle, also of another module's window.
wxWindow* NativeOf(HWND hwnd) {
  IMessageTarget* target = tk::ui::LookupWindowHandle(hwnd);
  return target != nullptr ? static_cast<wxWindow*>(target->NativeWindow()) : nullptr;
}
}  // namespace

BOOL SetParent(HWND child, HWND parent) {
  wxWindow* c = NativeOf(child);
  wxWindow* p = NativeOf(parent);
  if (c == nullptr || p == nullptr || c == p || c->IsTopLevel()) return FALSE;
  if (!c->Reparent(p)) return FALSE;
  c->Move(0, 0);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL repaint) {
  wxWindow* w = NativeOf(hwnd);
  if (w == nullptr) return FALSE;
  w->SetSize(x, y, cx, cy);
  if (repaint) {
    redrawRequested(hwnd, nullptr);
    w->Refresh();
  }
  return TRUE;
}

namespace tk::ui {
std::optional<wxPoint> PointerOfSetCursorAnswer() { return g_setCursorPoint; }

void WatchRedrawRequests(HWND window, RedrawRequested heard) {
  if (window != 0 && heard) redrawWatches()[window] = std::move(heard);
}
}  // namespace tk::ui

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  wxWindow* w = NativeOf(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  const wxRect r = w->GetScreenRect();
  *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  wxWindow* w = NativeOf(hwnd);
  if (w == nullptr) return FALSE;
  const BOOL was = w->IsShown() ? TRUE : FALSE;
  w->Show(cmd != static_cast<int>(SW_HIDE));
  return was;
}

BOOL CWnd::Create(CWnd* parent, const CRect& rect, DWORD style, UINT id) {
  if (wx_ != nullptr || parent == nullptr || parent->wx_ == nullptr) return FALSE;
  long wxStyle = wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE;
  if (style & WS_BORDER) wxStyle |= wxBORDER_SIMPLE;
  if (style & WS_VSCROLL) wxStyle |= wxVSCROLL;
  if (style & WS_HSCROLL) wxStyle |= wxHSCROLL;
  auto* w = new tk::ui::PlainWindow(parent->wx_, wxID_ANY, wxPoint(rect.left, rect.top),
                                    wxSize(rect.Width(), rect.Height()), wxStyle);  // owned by its wx parent
  w->SetBackgroundStyle(wxBG_STYLE_PAINT);
  Attach(w, id, style);
  if (!(style & WS_VISIBLE)) w->Hide();
  return TRUE;
}

void CWnd::Attach(wxWindow* window, UINT id, DWORD style) {
  static const bool physicalKeys = (tk::ui::InstallPhysicalKeyQuery(), true);
  (void)physicalKeys;
  wx_ = window;
  placeScrollBarsBeside(window);
  native_ = dynamic_cast<wxControl*>(window) != nullptr;
  if (!native_) keepLayoutsInside(window);
  events_ = std::make_unique<wxEvtHandler>();
  window->PushEventHandler(events_.get());
  id_ = id;
  style_ = style;
  m_hWnd = tk::ui::RegisterWindowHandle(this);
  window->SetClientData(this);  // finds the object of a wx window (focus, parent)
  events_->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == wx_) Detach();
    e.Skip();
  });
  BindEvents(EventsWanted());
  ReceiveMessage(WM_CREATE, 0, 0);
}

void CWnd::Detach() {
  if (wx_ == nullptr) return;
  ReceiveMessage(WM_DESTROY, 0, 0);
  tk::ui::ThreadQueue().KillTimers(m_hWnd);
  if (g_capture == m_hWnd) g_capture = 0;
  redrawWatches().erase(m_hWnd);
  tk::ui::UnregisterWindowHandle(m_hWnd);
  m_hWnd = 0;
  wx_->SetClientData(nullptr);
  // Kept until the object goes (this may run inside one of its handlers).
  wx_->RemoveEventHandler(events_.get());
  wx_ = nullptr;
}

BOOL CWnd::DestroyWindow() {
  if (wx_ == nullptr) return FALSE;
  wxWindow* w = wx_;
  // A page of a tab control leaves it first (MDI children do that themselves).
  if (auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent());
      book != nullptr && dynamic_cast<wxAuiMDIChildFrame*>(w) == nullptr) {
    const int index = book->FindPage(w);
    if (index != wxNOT_FOUND) book->RemovePage(static_cast<size_t>(index));
  }
  // The window is told first, then the windows below it, while all of them
  // still stand; the toolkit takes them down afterwards (a top-level window
  // only once the loop is idle again).
  Detach();
  DetachBelow(w);
  w->Destroy();
  return TRUE;
}

void CWnd::DetachBelow(wxWindow* window) {
  // Handles, not pointers: a window's OnDestroy may destroy others.
  std::vector<HWND> below;
  auto collect = [&below](auto& self, wxWindow* parent) -> void {
    for (wxWindow* child : parent->GetChildren()) {
      if (auto* c = static_cast<CWnd*>(child->GetClientData()); c != nullptr && c->wx_ == child) below.push_back(c->m_hWnd);
      self(self, child);
    }
  };
  collect(collect, window);
  for (HWND h : below)
    if (CWnd* c = FromHandle(h); c != nullptr) c->Detach();
}

void CWnd::BindEvents(unsigned set) {
  wxEvtHandler* w = events_.get();
  if (set & kPaint) {
    w->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { ReceiveMessage(WM_PAINT, 0, 0); });
  }
  if (set & kSize) {
    w->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      const wxSize s = wx_->GetClientSize();
      ReceiveMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(s.x, s.y));
      e.Skip();
    });
  }
  if (set & kMouse) {
    auto mouse = [this](UINT msg, UINT vk, int down) {
      return [this, msg, vk, down](wxMouseEvent& e) {
        if (vk != 0) tk::ui::RecordKey(vk, down != 0);
        const WPARAM flags = mouseFlags(e);
        const LPARAM at = MAKELPARAM(e.GetX(), e.GetY());
        const bool native = native_;
        if (tk::ui::QueueLocalInput(m_hWnd, msg, flags, at)) return;
        if (pretranslated(m_hWnd, msg, flags, at)) {
          e.Skip();
          return;
        }
        // A native control handles the button when the window class passes it on.
        if (msg == WM_MOUSEMOVE) {
          ReceiveMessage(msg, flags, at);
          e.Skip();
        } else if (deliver(this, msg, flags, at) || !native) {
          e.Skip();
        }
      };
    };
    w->Bind(wxEVT_MOTION, mouse(WM_MOUSEMOVE, 0, 0));
    w->Bind(wxEVT_LEFT_DOWN, mouse(WM_LBUTTONDOWN, VK_LBUTTON, 1));
    w->Bind(wxEVT_LEFT_UP, mouse(WM_LBUTTONUP, VK_LBUTTON, 0));
    w->Bind(wxEVT_LEFT_DCLICK, mouse(WM_LBUTTONDBLCLK, VK_LBUTTON, 1));
    w->Bind(wxEVT_RIGHT_DOWN, mouse(WM_RBUTTONDOWN, VK_RBUTTON, 1));
    w->Bind(wxEVT_RIGHT_UP, mouse(WM_RBUTTONUP, VK_RBUTTON, 0));
    w->Bind(wxEVT_RIGHT_DCLICK, mouse(WM_RBUTTONDBLCLK, VK_RBUTTON, 1));
    w->Bind(wxEVT_MIDDLE_DOWN, mouse(WM_MBUTTONDOWN, VK_MBUTTON, 1));
    w->Bind(wxEVT_MIDDLE_UP, mouse(WM_MBUTTONUP, VK_MBUTTON, 0));
    w->Bind(wxEVT_MIDDLE_DCLICK, mouse(WM_MBUTTONDBLCLK, VK_MBUTTON, 1));
    w->Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
      const int delta = e.GetWheelDelta() != 0 ? e.GetWheelRotation() * 120 / e.GetWheelDelta() : 0;
      const std::optional<wxPoint> root = eventScreenPoint(true);
      const wxPoint s = root ? *root : wx_->ClientToScreen(e.GetPosition());
      if (!ReceiveMessage(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(mouseFlags(e)), delta), MAKELPARAM(s.x, s.y)))
        e.Skip();
    });
    w->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) {
      const wxPoint p = e.GetPosition();
      ReceiveMessage(WM_CONTEXTMENU, m_hWnd, MAKELPARAM(p.x, p.y));
    });
    w->Bind(wxEVT_SET_CURSOR, [this](wxSetCursorEvent& e) {
      const HWND h = m_hWnd;
      // A cursor the handler sets is this answer's only: once a handler
      // leaves the pointer to the window again, its own cursor shows.
      const bool outer = g_answeringSetCursor;
      const std::optional<wxPoint> outerPoint = g_setCursorPoint;
      g_answeringSetCursor = true;
      g_setCursorPoint = eventScreenPoint(false);
      const bool set = ReceiveMessage(WM_SETCURSOR, h, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)) != 0;
      g_answeringSetCursor = outer;
      g_setCursorPoint = outerPoint;
      if (set && tk::ui::LookupWindowHandle(h) != nullptr)
        e.SetCursor(tk::ui::CursorOf(g_cursor));
      else
        e.Skip();
    });
    w->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      if (g_capture == m_hWnd) g_capture = 0;
      ReceiveMessage(WM_CANCELMODE, 0, 0);
    });
  }
  if (set & kKeys) {
    auto key = [this](bool down) {
      return [this, down](wxKeyEvent& e) {
        const UINT vk = VirtualKeyFromWx(e.GetKeyCode());
        const bool wasDown = vk != 0 && (GetKeyState(static_cast<int>(vk)) & 0x8000) != 0;
        // Another key carries the modifiers as they are: a release that a
        // menu took (Alt after a mnemonic) is not left standing.
        if (vk != VK_MENU && vk != VK_CONTROL && vk != VK_SHIFT) {
          tk::ui::RecordKey(VK_CONTROL, e.ControlDown());
          tk::ui::RecordKey(VK_SHIFT, e.ShiftDown());
          tk::ui::RecordKey(VK_MENU, e.AltDown());
        }
        tk::ui::RecordKey(vk, down);
        // A key with Alt is a system key, as long as Ctrl is not held with it:
        // Alt+Ctrl with a key comes as a plain key (the chart views' walks).
        const bool sys = e.AltDown() && !e.ControlDown() && vk != VK_MENU;
        const UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        const LPARAM data = keyData(e, down, wasDown);
        if (down) g_lastKeyDown = data;
        const bool native = native_;
        // Windows without a native handling let the toolkit go on, so that the
        // key still makes its character; not with a key that moves: the
        // toolkit would take it to move the focus or scroll, which no window
        // does with a key it has been given.
        // Ctrl+Page Up/Down still go on: they switch the tabs of a notebook
        // the window sits in.
        const bool pageTabs =
            e.ControlDown() && (e.GetKeyCode() == WXK_PAGEUP || e.GetKeyCode() == WXK_PAGEDOWN);
        const bool goesOn = !native && (!movingKey(e.GetKeyCode()) || pageTabs);
        if (tk::ui::QueueLocalInput(m_hWnd, msg, vk, data)) {
          if (goesOn) e.Skip();  // queued as well
          return;
        }
        if (pretranslated(m_hWnd, msg, vk, data)) return;
        const bool passed = deliver(this, msg, vk, data);
        // A moving key the window took stays with it; one it passed on
        // goes on as well.
        if (native ? passed : (goesOn || passed)) e.Skip();
      };
    };
    w->Bind(wxEVT_KEY_DOWN, key(true));
    w->Bind(wxEVT_KEY_UP, key(false));
    w->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
      const wxChar c = e.GetUnicodeKey();
      if (c == WXK_NONE) {
        e.Skip();
        return;
      }
      const bool native = native_;
      // Alt with a key is a menu's or a control's mnemonic, not a typed
      // character: the toolkit goes on and activates it. (AltGr comes with
      // the control key on some keyboards and types its character.)
      if (!native && e.AltDown() && !e.ControlDown()) {
        e.Skip();
        return;
      }
      const WPARAM ch = static_cast<WPARAM>(c);
      if (tk::ui::QueueLocalInput(m_hWnd, WM_CHAR, ch, g_lastKeyDown)) return;
      if (pretranslated(m_hWnd, WM_CHAR, ch, g_lastKeyDown)) return;
      if (deliver(this, WM_CHAR, ch, g_lastKeyDown) && native) e.Skip();
    });
  }
  if (set & kFocus) {
    w->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      ReceiveMessage(WM_SETFOCUS, handleAbove(e.GetWindow()), 0);
      e.Skip();
    });
    w->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      ReceiveMessage(WM_KILLFOCUS, handleAbove(e.GetWindow()), 0);
      e.Skip();
    });
  }
  if (set & kScroll) {
    for (const auto& t : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                          wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                          wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
      w->Bind(t, [this](wxScrollWinEvent& e) {
        const UINT msg = e.GetOrientation() == wxHORIZONTAL ? WM_HSCROLL : WM_VSCROLL;
        const UINT code = scrollCode(e.GetEventType());
        SCROLLINFO& bar = scroll_[e.GetOrientation() == wxHORIZONTAL ? SB_HORZ : SB_VERT];
        const int pos = e.GetPosition() + bar.nMin;
        if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) bar.nTrackPos = pos;
        const HWND h = m_hWnd;
        ReceiveMessage(msg, MAKEWPARAM(static_cast<int>(code), pos), 0);
        if (tk::ui::LookupWindowHandle(h) == nullptr) return;
        // The toolkit moved its thumb; the bar shows what the window set.
        ApplyScrollBar(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, TRUE);
        if (code == SB_THUMBPOSITION || code == SB_TOP || code == SB_BOTTOM || code <= SB_PAGEDOWN)
          ReceiveMessage(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
      });
    }
  }
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  const UINT flags = static_cast<UINT>(wParam);
  switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_SIZE: OnSize(flags, LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))); return 0;
    case WM_MOVE: OnMove(pt.x, pt.y); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_SETFOCUS: OnSetFocus(FromHandle(static_cast<HWND>(wParam))); return 0;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(static_cast<HWND>(wParam))); return 0;
    case WM_ACTIVATE: OnActivate(LOWORD(wParam), FromHandle(static_cast<HWND>(lParam)), HIWORD(wParam)); return 0;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(flags, pt); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, pt); return 0;
    case WM_LBUTTONUP: OnLButtonUp(flags, pt); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, pt); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, pt); return 0;
    case WM_RBUTTONUP: OnRButtonUp(flags, pt); return 0;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(flags, pt); return 0;
    case WM_MBUTTONDOWN: OnMButtonDown(flags, pt); return 0;
    case WM_MBUTTONUP: OnMButtonUp(flags, pt); return 0;
    case WM_MOUSEWHEEL: return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), pt);
    case WM_KEYDOWN: OnKeyDown(flags, LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))); return 0;
    case WM_KEYUP: OnKeyUp(flags, LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))); return 0;
    case WM_SYSKEYDOWN: OnSysKeyDown(flags, LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))); return 0;
    case WM_SYSKEYUP: OnSysKeyUp(flags, LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))); return 0;
    case WM_CHAR: OnChar(flags, LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam))); return 0;
    case WM_TIMER: OnTimer(wParam); return 0;
    case WM_HSCROLL: OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(static_cast<HWND>(lParam))); return 0;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(static_cast<HWND>(lParam))); return 0;
    case WM_CONTEXTMENU: OnContextMenu(FromHandle(static_cast<HWND>(wParam)), pt); return 0;
    case WM_SETCURSOR: return OnSetCursor(FromHandle(static_cast<HWND>(wParam)), LOWORD(static_cast<DWORD_PTR>(lParam)), HIWORD(static_cast<DWORD_PTR>(lParam)));
    case WM_CANCELMODE: OnCancelMode(); return 0;
    case WM_COMMAND: return OnCommand(wParam, lParam);
    case WM_NOTIFY: {
      LRESULT result = 0;
      return OnNotify(wParam, lParam, &result) ? result : DefWindowProc(message, wParam, lParam);
    }
    default: return DefWindowProc(message, wParam, lParam);
  }
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) { return 0; }

void CWnd::AddWindowHook(IWindowHook* hook) {
  if (hook != nullptr && std::find(hooks_.begin(), hooks_.end(), hook) == hooks_.end()) hooks_.push_back(hook);
}

void CWnd::RemoveWindowHook(IWindowHook* hook) { std::erase(hooks_, hook); }

LRESULT CWnd::ReceiveMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hooks_.empty()) {
    // A hook may remove itself or others while it runs.
    const std::vector<IWindowHook*> hooks = hooks_;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
      if (std::find(hooks_.begin(), hooks_.end(), *it) == hooks_.end()) continue;
      LRESULT result = 0;
      if ((*it)->OnHookedMessage(this, message, wParam, lParam, &result)) return result;
    }
  }
  return WindowProc(message, wParam, lParam);
}

LRESULT CWnd::Default() {
  if (g_passOn != nullptr && g_passOn->wnd == this) g_passOn->pass = true;
  return 0;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const tk::ui::CommandRun run(LOWORD(wParam));
  return OnCmdMsg(LOWORD(wParam), Query::execute, nullptr) ? TRUE : FALSE;
}

void CWnd::OnPaint() {
  CPaintDC dc(this);
  OnDraw(&dc.dc());
}

CWnd* CWnd::GetParent() const {
  if (wx_ == nullptr) return nullptr;
  for (wxWindow* p = wx_->GetParent(); p != nullptr; p = p->GetParent()) {
    if (auto* c = static_cast<CWnd*>(p->GetClientData()); c != nullptr) return c;
  }
  return nullptr;
}

namespace {

// The windows of the window layer right below a toolkit window: its
// children, and for a child that is only the toolkit's, the ones below it.
void CollectChildWindows(wxWindow* parent, std::vector<CWnd*>& windows) {
  for (wxWindow* child : parent->GetChildren()) {
    if (auto* c = static_cast<CWnd*>(child->GetClientData());
        c != nullptr && c->m_hWnd != 0 && CWnd::FromHandle(c->m_hWnd) == c)
      windows.push_back(c);
    else
      CollectChildWindows(child, windows);
  }
}

}  // namespace

CWnd* CWnd::GetWindow(UINT command) const {
  if (wx_ == nullptr) return nullptr;
  std::vector<CWnd*> windows;
  if (command == GW_CHILD) {
    CollectChildWindows(wx_, windows);
    return windows.empty() ? nullptr : windows.front();
  }
  if (command != GW_HWNDNEXT) return nullptr;
  const CWnd* parent = GetParent();
  if (parent == nullptr || parent->wx_ == nullptr) return nullptr;
  CollectChildWindows(parent->wx_, windows);
  const auto at = std::find(windows.begin(), windows.end(), this);
  return at != windows.end() && at + 1 != windows.end() ? *(at + 1) : nullptr;
}

void CWnd::GetClientRect(LPRECT rect) const {
  const wxSize s = wx_ != nullptr ? wx_->GetClientSize() : wxSize(0, 0);
  *rect = RECT{0, 0, s.x, s.y};
}

void CWnd::GetWindowRect(LPRECT rect) const {
  if (wx_ == nullptr) {
    *rect = RECT{};
    return;
  }
  const wxRect r = wx_->GetScreenRect();
  *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
  if (wx_ == nullptr) return;
  wx_->SetSize(x, y, cx, cy);
  if (repaint) {
    redrawRequested(m_hWnd, nullptr);
    wx_->Refresh();
  }
}

void CWnd::MoveWindow(LPCRECT r, BOOL repaint) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint); }

void CWnd::ClientToScreen(LPPOINT p) const {
  if (wx_ == nullptr) return;
  const wxPoint s = wx_->ClientToScreen(wxPoint(p->x, p->y));
  *p = POINT{s.x, s.y};
}

void CWnd::ScreenToClient(LPPOINT p) const {
  if (wx_ == nullptr) return;
  const wxPoint c = wx_->ScreenToClient(wxPoint(p->x, p->y));
  *p = POINT{c.x, c.y};
}

BOOL CWnd::ShowWindow(int cmd) {
  if (wx_ == nullptr) return FALSE;
  const BOOL was = wx_->IsShown();
  wx_->Show(cmd != static_cast<int>(SW_HIDE));
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(wx_); top != nullptr) {
    if (cmd == static_cast<int>(SW_SHOWMAXIMIZED)) top->Maximize(true);
    else if (cmd == static_cast<int>(SW_SHOWMINIMIZED) || cmd == static_cast<int>(SW_MINIMIZE)) top->Iconize(true);
    else if (cmd == static_cast<int>(SW_RESTORE) || cmd == static_cast<int>(SW_SHOWNORMAL)) {
      top->Iconize(false);
      top->Maximize(false);
    }
  }
  return was;
}

BOOL CWnd::IsWindowVisible() const { return wx_ != nullptr && wx_->IsShownOnScreen(); }
BOOL CWnd::EnableWindow(BOOL enable) {
  if (wx_ == nullptr) return FALSE;
  const BOOL wasDisabled = !wx_->IsEnabled();
  wx_->Enable(enable != FALSE);
  return wasDisabled;
}
BOOL CWnd::IsWindowEnabled() const { return wx_ != nullptr && wx_->IsEnabled(); }
// An edit's window text is its content, as the classic window text calls
// (WM_SETTEXT, WM_GETTEXT) of an edit control have it.
void CWnd::SetWindowText(const std::string& text) {
  if (auto* edit = dynamic_cast<wxTextEntryBase*>(wx_); edit != nullptr) {
    edit->ChangeValue(wxString::FromUTF8(text));
  } else if (wx_ != nullptr) {
    wx_->SetLabel(wxString::FromUTF8(text));
  }
}
std::string CWnd::GetWindowText() const {
  if (auto* edit = dynamic_cast<wxTextEntryBase*>(wx_); edit != nullptr) return std::string(edit->GetValue().utf8_str());
  return wx_ != nullptr ? std::string(wx_->GetLabel().utf8_str()) : std::string();
}

LRESULT CopyWindowTextOut(const std::string& text, WPARAM wParam, LPARAM lParam) {
  if (wParam == 0 || lParam == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
  std::copy_n(text.data(), n, reinterpret_cast<char*>(lParam));
  reinterpret_cast<char*>(lParam)[n] = '\0';
  return static_cast<LRESULT>(n);
}

void CWnd::Invalidate(BOOL erase) {
  if (wx_ == nullptr) return;
  redrawRequested(m_hWnd, nullptr);
  wx_->Refresh(erase != FALSE);
}
void CWnd::InvalidateRect(LPCRECT r, BOOL erase) {
  if (wx_ == nullptr) return;
  redrawRequested(m_hWnd, r);
  if (r == nullptr) {
    wx_->Refresh(erase != FALSE);
    return;
  }
  const wxRect wr(r->left, r->top, r->right - r->left, r->bottom - r->top);
  wx_->Refresh(erase != FALSE, &wr);
}
void CWnd::UpdateWindow() {
  if (wx_ != nullptr) wx_->Update();
}

CWnd* CWnd::SetFocus() {
  CWnd* old = GetFocus();
  if (wx_ != nullptr) wx_->SetFocus();
  return old;
}

CWnd* CWnd::GetFocus() {
  for (wxWindow* w = wxWindow::FindFocus(); w != nullptr; w = w->GetParent())
    if (auto* c = static_cast<CWnd*>(w->GetClientData()); c != nullptr) return c->FocusedPart();
  return nullptr;
}

CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::SendMessage(m_hWnd, message, wParam, lParam); }
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) { return ::PostMessage(m_hWnd, message, wParam, lParam); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) { return ::SetTimer(m_hWnd, id, elapseMs); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// ---- painting locks ---------------------------------------------------------------

BOOL CWnd::LockWindowUpdate() {
  if (wx_ == nullptr || (g_locked != 0 && g_locked != m_hWnd && FromHandle(g_locked) != nullptr)) return FALSE;
  if (g_locked != m_hWnd) wx_->Freeze();
  g_locked = m_hWnd;
  return TRUE;
}

void CWnd::UnlockWindowUpdate() {
  if (g_locked != m_hWnd) return;
  g_locked = 0;
  if (wx_ != nullptr && wx_->IsFrozen()) wx_->Thaw();
}

BOOL LockWindowUpdate(HWND hwnd) {
  if (hwnd == 0) {
    if (CWnd* locked = CWnd::FromHandle(g_locked); locked != nullptr) locked->UnlockWindowUpdate();
    g_locked = 0;
    return TRUE;
  }
  CWnd* w = CWnd::FromHandle(hwnd);
  return w != nullptr ? w->LockWindowUpdate() : FALSE;
}

BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWHEELSCROLLLINES || param == nullptr) return FALSE;
  *static_cast<UINT*>(param) = 3;
  return TRUE;
}

// ---- scroll bars -----------------------------------------------------------------------

BOOL CWnd::SetScrollInfo(int bar, const SCROLLINFO* info, BOOL redraw) {
  if (info == nullptr || (bar != static_cast<int>(SB_HORZ) && bar != static_cast<int>(SB_VERT))) return FALSE;
  SCROLLINFO& s = scroll_[bar];
  if (info->fMask & SIF_RANGE) {
    s.nMin = info->nMin;
    s.nMax = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) s.nPage = info->nPage;
  if (info->fMask & SIF_POS) s.nPos = info->nPos;
  s.fMask = (s.fMask & SIF_DISABLENOSCROLL) | (info->fMask & SIF_DISABLENOSCROLL);
  // The position stays within the range less the page.
  const int last = std::max(s.nMin, s.nMax - std::max(0, static_cast<int>(s.nPage) - 1));
  s.nPos = std::clamp(s.nPos, s.nMin, last);
  ApplyScrollBar(bar, redraw);
  return TRUE;
}

BOOL CWnd::GetScrollInfo(int bar, SCROLLINFO* info, UINT mask) const {
  if (info == nullptr || (bar != static_cast<int>(SB_HORZ) && bar != static_cast<int>(SB_VERT))) return FALSE;
  const SCROLLINFO& s = scroll_[bar];
  info->fMask = mask;
  if (mask & SIF_RANGE) {
    info->nMin = s.nMin;
    info->nMax = s.nMax;
  }
  if (mask & SIF_PAGE) info->nPage = s.nPage;
  if (mask & SIF_POS) info->nPos = s.nPos;
  if (mask & SIF_TRACKPOS) info->nTrackPos = s.nTrackPos;
  return TRUE;
}

int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
  const int old = GetScrollPos(bar);
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(bar, &info, redraw);
  return old;
}

int CWnd::GetScrollPos(int bar) const {
  return bar == static_cast<int>(SB_HORZ) || bar == static_cast<int>(SB_VERT) ? scroll_[bar].nPos : 0;
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO info;
  info.fMask = SIF_RANGE;
  info.nMin = minPos;
  info.nMax = maxPos;
  SetScrollInfo(bar, &info, redraw);
}

void CWnd::GetScrollRange(int bar, int* minPos, int* maxPos) const {
  SCROLLINFO info;
  GetScrollInfo(bar, &info, SIF_RANGE);
  if (minPos != nullptr) *minPos = info.nMin;
  if (maxPos != nullptr) *maxPos = info.nMax;
}

void CWnd::HoldScrollBars() { ++scrollBarsHeld_; }

void CWnd::ReleaseScrollBars() {
  if (scrollBarsHeld_ == 0 || --scrollBarsHeld_ > 0) return;
  for (int bar : {static_cast<int>(SB_HORZ), static_cast<int>(SB_VERT)})
    if (std::exchange(scrollBarHeldChange_[bar], false))
      ApplyScrollBar(bar, std::exchange(scrollBarHeldRedraw_[bar], FALSE));
}

void CWnd::ApplyScrollBar(int bar, BOOL redraw) {
  if (wx_ == nullptr) return;
  if (scrollBarsHeld_ > 0) {
    scrollBarHeldChange_[bar] = true;
    if (redraw != FALSE) scrollBarHeldRedraw_[bar] = TRUE;
    return;
  }
  const SCROLLINFO& s = scroll_[bar];
  const int orient = bar == static_cast<int>(SB_HORZ) ? wxHORIZONTAL : wxVERTICAL;
  const DWORD style = bar == static_cast<int>(SB_HORZ) ? WS_HSCROLL : WS_VSCROLL;
  if (!(style_ & style)) return;
  const int range = s.nMax - s.nMin + 1;
  const int page = std::max(1, static_cast<int>(s.nPage));
  if (page >= range && !(s.fMask & SIF_DISABLENOSCROLL)) {
    wx_->SetScrollbar(orient, 0, 0, 0, redraw != FALSE);  // hidden: nothing to scroll
    showScrollBar(wx_, orient, false);
    return;
  }
  const int thumb = std::min(page, range);
  // Only the position changed (a scroll): the toolkit's bar keeps its
  // range, and the window is not laid out again.
  if (wx_->GetScrollRange(orient) == range && wx_->GetScrollThumb(orient) == thumb) {
    wx_->SetScrollPos(orient, s.nPos - s.nMin, redraw != FALSE);
    return;
  }
  wx_->SetScrollbar(orient, s.nPos - s.nMin, thumb, range, redraw != FALSE);
  showScrollBar(wx_, orient, range > thumb);
}

void CWnd::ScrollWindow(int dx, int dy, LPCRECT scrollRect, LPCRECT) {
  if (wx_ == nullptr) return;
  if (scrollRect != nullptr) {
    const wxRect r(scrollRect->left, scrollRect->top, scrollRect->right - scrollRect->left,
                   scrollRect->bottom - scrollRect->top);
    wx_->ScrollWindow(dx, dy, &r);
    redrawRequested(m_hWnd, scrollRect);
    wx_->Refresh(false, &r);
    return;
  }
  wx_->ScrollWindow(dx, dy);
}

// ---- capture and cursors --------------------------------------------------------

HWND SetCapture(HWND hwnd) {
  const HWND old = g_capture;
  CWnd* w = CWnd::FromHandle(hwnd);
  if (w == nullptr || tk::ui::WxOf(w) == nullptr) return old;
  if (old == hwnd) return old;
  ReleaseCapture();
  tk::ui::WxOf(w)->CaptureMouse();
  g_capture = hwnd;
  return old;
}

BOOL ReleaseCapture() {
  const HWND h = g_capture;
  g_capture = 0;
  CWnd* w = CWnd::FromHandle(h);
  if (w != nullptr && tk::ui::WxOf(w) != nullptr && tk::ui::WxOf(w)->HasCapture()) tk::ui::WxOf(w)->ReleaseMouse();
  return TRUE;
}

HWND GetCapture() { return g_capture; }

HCURSOR LoadCursor(UINT_PTR id) {
  for (const auto& c : kCursors)
    if (c.id == id) return static_cast<HCURSOR>(id);
  return 0;
}

namespace {

// Cursors made from pictures, by handle: the handles lie above every
// standard shape's id.
constexpr HCURSOR kFirstImageCursor = 0x20000;
// The picture is read when the cursor is loaded (a file that is no picture
// gives no cursor); the display's cursor is made when it is first shown: the
// editor loads all its tools' cursors while it starts.
struct ImageCursor {
  std::string path;
  wxImage image;
  wxCursor cursor;
};
std::vector<ImageCursor>& ImageCursors() {
  static std::vector<ImageCursor>& cursors = *new std::vector<ImageCursor>;
  return cursors;
}

}  // namespace

HCURSOR LoadCursorFromImage(const std::string& pngPath, int hotX, int hotY) {
  std::vector<ImageCursor>& cursors = ImageCursors();
  for (std::size_t i = 0; i < cursors.size(); ++i)
    if (cursors[i].path == pngPath) return kFirstImageCursor + static_cast<HCURSOR>(i);
  if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
    wxImage::AddHandler(new wxPNGHandler);  // wx owns it
  wxImage image;
  {
    wxLogNull quiet;  // a file that is no picture is answered with 0, not a message box
    if (pngPath.empty() || !image.LoadFile(wxString::FromUTF8(pngPath), wxBITMAP_TYPE_PNG) || !image.IsOk())
      return 0;
  }
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, std::clamp(hotX, 0, image.GetWidth() - 1));
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, std::clamp(hotY, 0, image.GetHeight() - 1));
  cursors.push_back({pngPath, std::move(image), wxCursor()});
  return kFirstImageCursor + static_cast<HCURSOR>(cursors.size() - 1);
}

HCURSOR LoadResourceCursor(UINT id) {
  const std::string path = tk::resources::AppResources().CursorPath(id);
  return path.empty() ? 0 : LoadCursorFromImage(path, 0, 0);
}

wxCursor tk::ui::CursorOf(HCURSOR cursor) {
  if (cursor == 0) return wxCursor(wxCURSOR_BLANK);
  for (const auto& c : kCursors)
    if (c.id == cursor) return wxCursor(c.stock);
  if (cursor >= kFirstImageCursor) {
    std::vector<ImageCursor>& cursors = ImageCursors();
    if (const std::size_t i = cursor - kFirstImageCursor; i < cursors.size()) {
      ImageCursor& c = cursors[i];
      if (!c.cursor.IsOk()) {
        c.cursor = wxCursor(c.image);
        c.image = wxImage();
      }
      return c.cursor;
    }
  }
  return wxCursor(wxCURSOR_ARROW);
}

HCURSOR GetCursor() { return g_cursor; }

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR old = g_cursor;
  g_cursor = cursor;
  if (g_answeringSetCursor) return old;  // the answer to WM_SETCURSOR shows it
  wxWindow* target = nullptr;
  if (CWnd* cap = CWnd::FromHandle(g_capture); cap != nullptr) target = tk::ui::WxOf(cap);
  if (target == nullptr) {
    wxPoint at;
    target = wxFindWindowAtPointer(at);
  }
  if (target != nullptr) target->SetCursor(tk::ui::CursorOf(cursor));
  return old;
}

wxPoint tk::ui::TopLeftOf(const CRect& r) { return wxPoint(r.left, r.top); }

std::string tk::ui::Utf8Of(const wxString& s) { return std::string(s.utf8_str()); }
