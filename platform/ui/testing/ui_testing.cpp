/*
 * Drives and inspects live windows for tests, from below the window layer's own classes. Most
 * functions turn a window object into its toolkit window with WxOf or WxAccess and report absence
 * by a false, empty or -1 result. Input takes one of two ways: keys go out through the display
 * server and need pumping before they arrive, while scroll, wheel, menu and dialog item events are
 * built here and handled before the call returns. ToolkitUp must have succeeded first, since the
 * pumps, the guards and the dlsym lookups rely on a running toolkit. The two modal helpers hook
 * dialogs and idle events until they are destroyed.
 */
#include "platform/ui/testing/ui_testing.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/tabmdi.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/cmndata.h>
#include <wx/colourdata.h>
#include <wx/combobox.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fontdata.h>
#include <wx/imaglist.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/ui/message_queue.h"
#include "platform/ui/wx_access.h"
#include "platform/ui/wx_ids.h"

namespace tk::ui::testing {

namespace {

// Shuts the toolkit down when the tests are done.
class ToolkitDown : public ::testing::Environment {
 public:
  // Pairs with the wxEntryStart in ToolkitUp. It runs while gtest is still ending its run, so the
  // toolkit's windows and globals go before static destructors begin.
  void TearDown() override { wxEntryCleanup(); }
};

// Copies the colours row by row, which is the order Image::At counts on: in an image 3 wide, the
// pixel at x 1, y 2 is entry 2 * 3 + 1 = 7. An image that is not valid gives 0 by 0 with no
// pixels, and transparency is dropped.
Image ImageOf(const wxImage& img) {
  Image out;
  if (!img.IsOk()) return out;
  out.width = img.GetWidth();
  out.height = img.GetHeight();
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.pixels.push_back(RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)));
  return out;
}

// Finds a menu by its place in the menu bar, counted from 0. A frame without a toolkit frame or
// menu bar and an index out of range both give null, so callers need just one check. The menu
// stays owned by the bar.
wxMenu* MenuOf(const CFrameWnd& frame, int menuIndex) {
  auto* f = dynamic_cast<wxFrame*>(WxOf(frame));
  wxMenuBar* bar = f != nullptr ? f->GetMenuBar() : nullptr;
  if (bar == nullptr || menuIndex < 0 || menuIndex >= static_cast<int>(bar->GetMenuCount())) return nullptr;
  return bar->GetMenu(static_cast<size_t>(menuIndex));
}

// Both text formats of the toolkit come out as the one name "text". For others the private prefix
// is cut off, so "application/x-tk-rows" becomes "rows"; an id without the prefix is returned
// whole.
std::string NameOf(const wxDataFormat& format) {
  if (format.GetType() == wxDF_UNICODETEXT || format.GetType() == wxDF_TEXT) return "text";
  const std::string id(format.GetId().utf8_str());
  const std::string prefix = "application/x-tk-";
  // rfind with start 0 can match at position 0 alone, so this is a "starts with" test that does
  // not search the rest of the id.
  return id.rfind(prefix, 0) == 0 ? id.substr(prefix.size()) : id;
}

wxDataFormat FormatOf(const std::string& name) {
  if (name == "text") return wxDataFormat(wxDF_UNICODETEXT);
  return wxDataFormat("application/x-tk-" + name);
}

}  // namespace

bool ToolkitUp() {
  // The static makes the start happen once; later calls get the first result back, a failure
  // included, without a second attempt.
  static const bool up = [] {
    if (std::getenv("DISPLAY") == nullptr) return false;
    // Static, like the two lines after it, so that the arguments stay valid after this lambda
    // returns, should the toolkit keep pointers to them. The list ends with a null pointer, as
    // argv must, and argc does not count it.
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    // Input of the display server's core protocol, so that the keys the
    // tests send to one window (KeyDown, TypeText) reach the toolkit.
    setenv("GDK_CORE_DEVICE_EVENTS", "1", 0);
    // Must come before wxEntryStart, which otherwise makes an application object of its own.
    wxApp::SetInstance(new wxApp());  // the toolkit owns its application object
    // Turns a failed toolkit check into a gtest failure with the place and condition. ADD_FAILURE
    // does not stop the test, so the code after the check still runs.
    wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg) {
      ADD_FAILURE() << "wx check failed: " << file.utf8_str() << ":" << line << " " << cond.utf8_str() << " "
                    << msg.utf8_str();
    });
    if (!wxEntryStart(argc, argv)) return false;
    // Called by hand because no main loop is entered here that would do it.
    wxTheApp->CallOnInit();
    wxLog::EnableLogging(false);
    ::testing::AddGlobalTestEnvironment(new ToolkitDown);  // gtest owns its environments
    return true;
  }();
  return up;
}

void Pump() {
  // Handling one event can queue another, such as a size that leads to a paint, so one pass may
  // not be enough. The fixed count also makes the call end when windows keep producing work; for
  // something that must have happened, use PumpUntil.
  for (int i = 0; i < 5; ++i) wxYield();
}

bool PumpUntil(const std::function<bool()>& done, int limitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // The condition is asked before the clock, so one that already holds returns true without
  // pumping, and one that came true in the last pass counts even if the limit has just run out.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    wxYield();
    // Asked again so that success returns without the extra sleep. The sleep keeps the wait from
    // using a whole processor.
    if (!done()) wxMilliSleep(1);  // events from the display server are on their way
  }
  return true;
}

namespace {

// The toolkit's property functions, taken from the process.
struct PropertyCalls {
  using Intern = void* (*)(const char*, int);
  using Name = char* (*)(void*);
  using Change = void (*)(void*, void*, void*, int, int, const unsigned char*, int);
  using WindowOf = void* (*)(void*);
  using Connect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
  using Disconnect = void (*)(void*, unsigned long);
  using Free = void (*)(void*);
  // The pointers are null until Load has filled them; no call may go through them before Load
  // returned true.
  Intern intern = nullptr;
  Name name = nullptr;
  Change change = nullptr;
  WindowOf windowOf = nullptr;
  Connect connect = nullptr;
  Disconnect disconnect = nullptr;
  Free free = nullptr;
  bool Load() {
    // Takes the function type from the field it fills, so the signature is written once, in the
    // aliases above. RTLD_DEFAULT searches the libraries already loaded in the process.
    const auto take = [](auto& f, const char* symbol) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(::dlsym(RTLD_DEFAULT, symbol));
      return f != nullptr;
    };
    // Stops at the first symbol not found, which leaves the later fields null. A false result
    // therefore means that none of the calls should be used.
    return take(intern, "gdk_atom_intern") && take(name, "gdk_atom_name") &&
           take(change, "gdk_property_change") && take(windowOf, "gtk_widget_get_window") &&
           take(connect, "g_signal_connect_data") && take(disconnect, "g_signal_handler_disconnect") &&
           take(free, "g_free");
  }
};

void* TopLevelWidget(const CWnd& wnd) {
  wxWindow* w = tk::ui::WxOf(&wnd);
  wxWindow* top = w != nullptr ? wxGetTopLevelParent(w) : nullptr;
  return top != nullptr ? top->GetHandle() : nullptr;
}

// Shared between TopLevelPropertyEvents, which owns it on its stack, and OnPropertyEvent, which
// gets its address as the signal's data. The handler has to be disconnected before the object goes
// out of scope.
struct PropertyCount {
  PropertyCalls* calls;
  std::string property;
  int count = 0;
  bool marked = false;
};

constexpr const char* kPropertyMarker = "_TK_TEST_PROPERTY_MARK";

// "property-notify-event": the event's atom follows its type, window and
// sent flag (GdkEventProperty).
int OnPropertyEvent(void*, void* event, void* data) {
  auto* counting = static_cast<PropertyCount*>(data);
  // With 8-byte pointers the atom lies at 24: a 4-byte type padded to 8, the window pointer up to
  // 16, then the one-byte sent flag padded to 24. Another pointer size would need another offset.
  void* atom = *reinterpret_cast<void**>(static_cast<char*>(event) + 24);
  char* name = counting->calls->name(atom);
  if (name != nullptr) {
    if (counting->property == name) ++counting->count;
    if (std::strcmp(name, kPropertyMarker) == 0) counting->marked = true;
    // gdk_atom_name returns a new string that the caller must give back with g_free.
    counting->calls->free(name);
  }
  return 0;  // others may take it as well
}

}  // namespace

// Replaces the property's value with one number. A missing window or toolkit function fails the
// running test instead of being reported to the caller, as there is no return value. The 0 passed
// when interning lets a name not yet known be created.
void ChangeTopLevelProperty(const CWnd& wnd, const std::string& property, long value) {
  PropertyCalls calls;
  void* widget = TopLevelWidget(wnd);
  if (!calls.Load() || widget == nullptr || calls.windowOf(widget) == nullptr) {
    ADD_FAILURE() << "no top-level window to change " << property << " on";
    return;
  }
  constexpr int kReplace = 0;
  // For items of 32 bits the toolkit expects an array of C longs, also where a long has 64 bits.
  // That is why `value` is a long and its address can be passed as an array of one.
  calls.change(calls.windowOf(widget), calls.intern(property.c_str(), 0), calls.intern("CARDINAL", 0), 32,
               kReplace, reinterpret_cast<const unsigned char*>(&value), 1);
}

int TopLevelPropertyEvents(const CWnd& wnd, const std::string& property,
                           const std::function<void()>& during) {
  PropertyCalls calls;
  void* widget = TopLevelWidget(wnd);
  if (!calls.Load() || widget == nullptr) return -1;
  PropertyCount counting{&calls, property};
  // Connected before `during` runs, so that its first change is counted too.
  const unsigned long handler = calls.connect(
      widget, "property-notify-event", reinterpret_cast<void (*)()>(&OnPropertyEvent), &counting, nullptr, 0);
  during();
  // Sent last: as changes come back in order, the marker's return proves that the earlier ones
  // have been delivered and counted. Without it a count of 0 could just mean that the events were
  // still on their way.
  ChangeTopLevelProperty(wnd, kPropertyMarker, 1);
  const bool marked = PumpUntil([&] { return counting.marked; });
  // Done on a timeout as well, because the handler holds the address of the local `counting`.
  calls.disconnect(widget, handler);
  return marked ? counting.count : -1;
}

namespace {

// The toolkit's own key simulation, looked up in the loaded toolkit: it
// sends the key event through the display server to one window, whatever
// window has the server's focus (other programs share the virtual server).
struct GdkKeys {
  void* (*widgetGetToplevel)(void*) = nullptr;
  void* (*widgetGetWindow)(void*) = nullptr;
  unsigned (*unicodeToKeyval)(std::uint32_t) = nullptr;
  int (*simulateKey)(void*, int, int, unsigned, unsigned, int) = nullptr;
  bool ok = false;
};

// Looks the functions up at the first call and keeps the result. `ok` is set when all four were
// found, so callers test that one flag instead of each pointer.
const GdkKeys& Gdk() {
  static const GdkKeys keys = [] {
    GdkKeys k;
    k.widgetGetToplevel = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_toplevel"));
    k.widgetGetWindow = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    k.unicodeToKeyval = reinterpret_cast<unsigned (*)(std::uint32_t)>(dlsym(RTLD_DEFAULT, "gdk_unicode_to_keyval"));
    k.simulateKey =
        reinterpret_cast<int (*)(void*, int, int, unsigned, unsigned, int)>(dlsym(RTLD_DEFAULT, "gdk_test_simulate_key"));
    k.ok = k.widgetGetToplevel != nullptr && k.widgetGetWindow != nullptr && k.unicodeToKeyval != nullptr &&
           k.simulateKey != nullptr;
    return k;
  }();
  return keys;
}

// Values of the toolkit's event types and modifier bits, written out since its functions are
// reached by dlsym and its headers are not included here.
constexpr int kGdkKeyPress = 8;
constexpr int kGdkKeyRelease = 9;
constexpr unsigned kShiftMask = 1;
constexpr unsigned kControlMask = 4;

// Translates a VK_ code to an X key symbol. Letters give the lower-case symbol, 'A' (65) becoming
// 97, and Shift travels separately as a modifier. Function keys are consecutive in both sets, so
// VK_F5 gives 0xffbe + 4 = 0xffc2. A result of 0 means no translation, and SendKey refuses it.
unsigned KeyvalOf(UINT vk) {
  if ((vk >= 'A' && vk <= 'Z')) return vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9') return vk;
  if (vk >= VK_F1 && vk <= VK_F12) return 0xffbe + (vk - VK_F1);
  switch (vk) {
    case VK_BACK: return 0xff08;
    case VK_TAB: return 0xff09;
    case VK_RETURN: return 0xff0d;
    case VK_ESCAPE: return 0xff1b;
    case VK_SPACE: return 0x20;
    case VK_DELETE: return 0xffff;
    case VK_HOME: return 0xff50;
    case VK_LEFT: return 0xff51;
    case VK_UP: return 0xff52;
    case VK_RIGHT: return 0xff53;
    case VK_DOWN: return 0xff54;
    case VK_PRIOR: return 0xff55;
    case VK_NEXT: return 0xff56;
    case VK_END: return 0xff57;
    case VK_SHIFT: return 0xffe1;
    case VK_CONTROL: return 0xffe3;
    default: return 0;
  }
}

// Common path of the key functions and TypeText. The event goes to the top-level window, which
// passes it on to its focused child, so the focus is moved first and pumped to let that change
// take effect. True means that the events were sent; the caller still has to pump before looking
// at what the window did with them.
bool SendKey(CWnd& focus, unsigned keyval, unsigned modifiers, bool press, bool release) {
  wxWindow* w = WxOf(focus);
  if (w == nullptr || keyval == 0 || !Gdk().ok) return false;
  if (wxWindow::FindFocus() != w) {
    w->SetFocus();
    Pump();
  }
  wxWindow* top = wxGetTopLevelParent(w);
  void* window = top != nullptr ? Gdk().widgetGetWindow(Gdk().widgetGetToplevel(top->GetHandle())) : nullptr;
  if (window == nullptr) return false;
  bool ok = true;
  if (press) ok = Gdk().simulateKey(window, -1, -1, keyval, modifiers, kGdkKeyPress) != 0 && ok;
  // The call stands before `&& ok` so that the release is sent even after a failed press; the
  // other order would skip it and could leave a key held.
  if (release) ok = Gdk().simulateKey(window, -1, -1, keyval, modifiers, kGdkKeyRelease) != 0 && ok;
  return ok;
}

unsigned Modifiers(bool shift, bool control) { return (shift ? kShiftMask : 0) | (control ? kControlMask : 0); }

}  // namespace

// Leaves the key down, as a user who holds it; KeyUp with the same arguments ends that. PressKey
// does both in one call.
bool KeyDown(CWnd& focus, UINT vk, bool shift, bool control) {
  return SendKey(focus, KeyvalOf(vk), Modifiers(shift, control), true, false);
}
bool KeyUp(CWnd& focus, UINT vk, bool shift, bool control) {
  return SendKey(focus, KeyvalOf(vk), Modifiers(shift, control), false, true);
}
bool PressKey(CWnd& focus, UINT vk, bool shift, bool control) {
  return SendKey(focus, KeyvalOf(vk), Modifiers(shift, control), true, true);
}

void ScrollBarEvent(CWnd& wnd, bool vertical, UINT code, int pos) {
  wxWindow* w = WxOf(wnd);
  if (w == nullptr) return;
  wxEventType type = wxEVT_SCROLLWIN_LINEDOWN;
  // Translates the scroll code to the toolkit's event type. SB_THUMBPOSITION, the end of a drag,
  // is the toolkit's thumb release. Codes not listed return without sending an event.
  switch (code) {
    case SB_LINEUP: type = wxEVT_SCROLLWIN_LINEUP; break;
    case SB_LINEDOWN: type = wxEVT_SCROLLWIN_LINEDOWN; break;
    case SB_PAGEUP: type = wxEVT_SCROLLWIN_PAGEUP; break;
    case SB_PAGEDOWN: type = wxEVT_SCROLLWIN_PAGEDOWN; break;
    case SB_THUMBTRACK: type = wxEVT_SCROLLWIN_THUMBTRACK; break;
    case SB_THUMBPOSITION: type = wxEVT_SCROLLWIN_THUMBRELEASE; break;
    case SB_TOP: type = wxEVT_SCROLLWIN_TOP; break;
    case SB_BOTTOM: type = wxEVT_SCROLLWIN_BOTTOM; break;
    default: return;
  }
  wxScrollWinEvent e(type, pos, vertical ? wxVERTICAL : wxHORIZONTAL);
  e.SetEventObject(w);
  // Handled before the call returns. The event tells the window about the scroll but does not
  // itself move the toolkit's bar; that is up to the window's handler.
  w->GetEventHandler()->ProcessEvent(e);
}

int ToolkitScrollPos(const CWnd& wnd, bool vertical) {
  wxWindow* w = WxOf(wnd);
  const int orient = vertical ? wxVERTICAL : wxHORIZONTAL;
  // A range of 0 or less means that there is no bar to read. It gives -1 so that it can be told
  // from a bar standing at position 0.
  if (w == nullptr || w->GetScrollRange(orient) <= 0) return -1;
  return w->GetScrollPos(orient);
}

namespace {
using SignalConnect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
using SignalDisconnect = void (*)(void*, unsigned long);
// Matches the "size-allocate" signal: widget, allocation, then the data given at connect time,
// here the address of `count_`.
void CountLayout(void*, void*, void* count) { ++*static_cast<int*>(count); }
}  // namespace

// If the window, its widget or the toolkit function is missing, nothing is connected and Count
// stays 0. The signal keeps the address of `count_`, so the object must stay where it is, which is
// why copying is deleted.
ToolkitLayouts::ToolkitLayouts(const CWnd& wnd) {
  wxWindow* w = WxOf(wnd);
  static const auto connect = reinterpret_cast<SignalConnect>(::dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
  if (w == nullptr || w->GetHandle() == nullptr || connect == nullptr) return;
  widget_ = w->GetHandle();
  handler_ =
      connect(widget_, "size-allocate", reinterpret_cast<void (*)()>(&CountLayout), &count_, nullptr, 0);
}

ToolkitLayouts::~ToolkitLayouts() {
  static const auto disconnect =
      reinterpret_cast<SignalDisconnect>(::dlsym(RTLD_DEFAULT, "g_signal_handler_disconnect"));
  // A handler of 0 means that the constructor connected nothing. Otherwise the widget must still
  // exist here, so the counter has to be destroyed before the window it watches.
  if (handler_ != 0 && disconnect != nullptr) disconnect(widget_, handler_);
}

void WheelEvent(CWnd& wnd, int notches, bool control) {
  wxWindow* w = WxOf(wnd);
  if (w == nullptr) return;
  wxMouseEvent e(wxEVT_MOUSEWHEEL);
  e.SetControlDown(control);
  // One notch is a rotation of 120, the same as the delta set below, so the receiver gets whole
  // steps: 2 notches give 240 / 120 = 2, and -1 gives -120, towards the user.
  e.m_wheelRotation = notches * 120;
  e.m_wheelDelta = 120;
  e.m_linesPerAction = 3;
  e.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
  e.SetPosition(wxPoint(10, 10));
  e.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(e);
}

Image WindowPixels(const CWnd& wnd) {
  wxWindow* w = WxOf(wnd);
  if (w == nullptr) return {};
  const wxSize size = w->GetClientSize();
  wxBitmap bitmap(size);
  {
    // The inner block ends the life of both device contexts before the bitmap is read: a bitmap
    // must not be selected into a memory context while it is converted.
    wxClientDC screen(w);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  return ImageOf(bitmap.ConvertToImage());
}

// Puts a counting handler in front of the tab window's own. Drawings are counted just while
// `during` runs, so `during` has to pump if it wants pending paints included.
int TabsDrawings(CMDIFrameWnd& frame, const std::function<void()>& during) {
  auto* mdi = dynamic_cast<wxAuiMDIParentFrame*>(WxOf(frame));
  wxWindow* tabs = mdi != nullptr ? mdi->GetClientWindow() : nullptr;
  if (tabs == nullptr) return -1;
  int drawings = 0;
  wxEvtHandler counter;
  counter.Bind(wxEVT_AUI_RENDER, [&drawings](wxAuiManagerEvent& e) {
    ++drawings;
    // Passes the event on to the handlers behind this one; otherwise the counter would swallow the
    // drawing it counts.
    e.Skip();
  });
  tabs->PushEventHandler(&counter);
  during();
  // The handler lives on this function's stack, so it has to leave the window's chain before the
  // return.
  tabs->RemoveEventHandler(&counter);
  return drawings;
}

std::string WindowToolTip(const CWnd& wnd) {
  wxWindow* w = WxOf(wnd);
  return w != nullptr ? std::string(w->GetToolTipText().utf8_str()) : std::string();
}

bool AskCursor(CWnd& wnd, CPoint clientPoint) {
  wxWindow* w = WxOf(wnd);
  if (w == nullptr) return false;
  wxSetCursorEvent e(clientPoint.x, clientPoint.y);
  e.SetEventObject(w);
  // Both parts are needed: a handler may take the event without setting a cursor, and that counts
  // as no answer.
  return w->GetEventHandler()->ProcessEvent(e) && e.HasCursor();
}

// Sends one press and release for each character and stops at the first that cannot be sent; those
// before it have been typed by then. ASCII capitals carry Shift, so "aB" goes out as 'a' without
// modifiers and 'B' with Shift. An empty text returns true without touching the focus.
bool TypeText(CWnd& focus, const std::string& text) {
  const wxString wide = wxString::FromUTF8(text);
  for (wxUniChar c : wide) {
    const unsigned keyval = Gdk().ok ? Gdk().unicodeToKeyval(static_cast<std::uint32_t>(c.GetValue())) : 0;
    const bool upper = c.IsAscii() && std::isupper(static_cast<unsigned char>(c.GetValue()));
    if (!SendKey(focus, keyval, upper ? kShiftMask : 0, true, true)) return false;
  }
  return true;
}

// The limit counts from the start of each modal run, so that a test with
// several runs on a loaded machine is not cut short by the sum of them.
struct ModalRunGuard::Impl : wxModalDialogHook {
  // Empties the thread's message queue in idle time, then skips the event so that other idle
  // handlers get it too. It is static, so Bind and Unbind need no object.
  static void PumpQueue(wxIdleEvent& e) {
    MSG m;
    while (ThreadQueue().Peek(m)) CMessageQueue::Dispatch(m);
    e.Skip();
  }
  int Enter(wxDialog*) override {
    // Starting a running timer begins its time anew. There is one timer for nested runs as well,
    // so an inner dialog also gives the outer one a fresh limit.
    guard.StartOnce(limitMs);
    return wxID_NONE;
  }
  // The timer is left running when a dialog ends. If it fires with no modal run open, its handler
  // finds no dialog to end.
  void Exit(wxDialog*) override {}
  wxTimer guard;
  int limitMs = 0;
};

ModalRunGuard::ModalRunGuard(int limitMs) : impl_(std::make_unique<Impl>()) {
  impl_->limitMs = limitMs;
  impl_->Register();
  wxTheApp->Bind(wxEVT_IDLE, &Impl::PumpQueue);
  // Looks through all top-level windows, so nested modal runs are each ended and each reported as
  // a failure. EndModal lets ShowModal return to the code under test, which then carries on as
  // after a cancel.
  impl_->guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsModal()) {
        ADD_FAILURE() << "modal run not ended";
        d->EndModal(wxID_CANCEL);
      }
  });
  // Covers a modal run that was already open when the guard was made, for which Enter is not
  // called.
  impl_->guard.StartOnce(limitMs);
}

// Takes the timer, hook and idle handler away before `impl_` is destroyed, so dialogs shown later
// run without a limit again.
ModalRunGuard::~ModalRunGuard() {
  impl_->guard.Stop();
  impl_->Unregister();
  wxTheApp->Unbind(wxEVT_IDLE, &Impl::PumpQueue);
}

struct MessageBoxWatch::Impl : wxModalDialogHook {
  // The toolkit's calls that tell a shown box and answer it.
  struct Gtk {
    int (*widgetGetMapped)(void*) = nullptr;
    void (*dialogResponse)(void*, int) = nullptr;
    bool ok = false;
  };
  static const Gtk& Calls() {
    static const Gtk calls = [] {
      Gtk g;
      g.widgetGetMapped = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
      g.dialogResponse = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
      g.ok = g.widgetGetMapped != nullptr && g.dialogResponse != nullptr;
      return g;
    }();
    return calls;
  }
  static constexpr int kGtkResponseOk = -5;

  // Called by the toolkit before a modal dialog is shown. A message box is recorded here, before
  // it is answered; other dialogs pass untouched. The answer cannot be given yet since the box is
  // not on the screen, so idle processing is woken to let OnIdle do it.
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
      boxes.push_back({std::string(box->GetTitle().utf8_str()), std::string(box->GetMessage().utf8_str())});
      open = dialog;
      limit.StartOnce(limitMs);
      wxWakeUpIdle();
    }
    return wxID_NONE;  // shown as usual
  }
  void Exit(wxDialog* dialog) override {
    // Other dialogs may end while a box is open; just the end of the watched one stops its limit.
    if (dialog != open) return;
    open = nullptr;
    limit.Stop();
  }
  // Answers the box once the toolkit has it on the screen.
  void OnIdle(wxIdleEvent& e) {
    e.Skip();
    // Without the toolkit functions the box is left unanswered, and the limit timer then ends the
    // program.
    if (open == nullptr || !Calls().ok) return;
    void* widget = open->GetHandle();
    if (widget == nullptr || Calls().widgetGetMapped(widget) == 0) {
      // Asks for another idle event; without it the loop could go to sleep and the box would wait
      // for unrelated input.
      e.RequestMore();
      return;
    }
    Calls().dialogResponse(widget, kGtkResponseOk);
  }

  std::vector<Box> boxes;
  wxDialog* open = nullptr;
  int limitMs = 0;
  wxTimer limit;
};

MessageBoxWatch::MessageBoxWatch(int limitMs) : impl_(std::make_unique<Impl>()) {
  impl_->limitMs = limitMs;
  impl_->Register();
  wxTheApp->Bind(wxEVT_IDLE, &Impl::OnIdle, impl_.get());
  // The handler uses `this`, which is one reason why the watch must not be copied or moved. The
  // timer belongs to `impl_`, so it cannot outlast the watch.
  impl_->limit.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    std::fprintf(stderr, "message box not answered: %s\n",
                 impl_->boxes.empty() ? "" : impl_->boxes.back().text.c_str());
    // Ends the process at once, without destructors or exit handlers, since the modal run is still
    // on the stack and could hold up an orderly end. The message goes to stderr, which is
    // unbuffered, so it is not lost.
    std::_Exit(3);
  });
}

MessageBoxWatch::~MessageBoxWatch() {
  impl_->limit.Stop();
  wxTheApp->Unbind(wxEVT_IDLE, &Impl::OnIdle, impl_.get());
  impl_->Unregister();
}

const std::vector<MessageBoxWatch::Box>& MessageBoxWatch::Boxes() const { return impl_->boxes; }

std::vector<std::string> MenuBarTitles(const CFrameWnd& frame) {
  std::vector<std::string> out;
  auto* f = dynamic_cast<wxFrame*>(WxOf(frame));
  wxMenuBar* bar = f != nullptr ? f->GetMenuBar() : nullptr;
  for (size_t i = 0; bar != nullptr && i < bar->GetMenuCount(); ++i) out.emplace_back(bar->GetMenuLabel(i).utf8_str());
  return out;
}

// Lists one level: a submenu appears as one entry with `popup` set, and its own items are not
// visited. Separators are kept with the label "-", so an entry's index here is the position that
// ChooseMenuItem and ActivateMenuItem take.
std::vector<MenuItemInfo> MenuItems(const CFrameWnd& frame, int menuIndex) {
  std::vector<MenuItemInfo> out;
  wxMenu* menu = MenuOf(frame, menuIndex);
  if (menu == nullptr) return out;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    MenuItemInfo info;
    info.separator = item->IsSeparator();
    info.popup = item->IsSubMenu();
    info.label = info.separator ? "-" : std::string(item->GetItemLabel().utf8_str());
    info.enabled = item->IsEnabled();
    info.id = static_cast<UINT>(item->GetId());
    out.push_back(info);
  }
  return out;
}

bool ChooseMenuItem(CFrameWnd& frame, int menuIndex, int position) {
  wxMenu* menu = MenuOf(frame, menuIndex);
  if (menu == nullptr || position < 0 || position >= static_cast<int>(menu->GetMenuItemCount())) return false;
  // Sends the command straight to the frame, whether or not the item is enabled; a test that cares
  // has to look at MenuItems first. The result tells that the position exists, not that a handler
  // took the command.
  wxCommandEvent chosen(wxEVT_MENU, menu->FindItemByPosition(static_cast<size_t>(position))->GetId());
  WxOf(frame)->GetEventHandler()->ProcessEvent(chosen);
  return true;
}

bool ActivateMenuItem(CFrameWnd& frame, int menuIndex, int position) {
  wxMenu* menu = MenuOf(frame, menuIndex);
  if (menu == nullptr || position < 0 || position >= static_cast<int>(menu->GetMenuItemCount())) return false;
  const wxMenuItem* item = menu->FindItemByPosition(static_cast<size_t>(position));
  if (item->IsSeparator() || item->IsSubMenu()) return false;
  // What the toolkit's handler of a chosen item does.
  menu->SendEvent(item->GetId(), item->IsCheckable() ? item->IsChecked() : -1);
  return true;
}

Image ToolImage(const CToolBar& bar, UINT id) {
  auto* aui = dynamic_cast<wxAuiToolBar*>(WxOf(bar));
  wxAuiToolBarItem* tool = aui != nullptr ? aui->FindTool(static_cast<int>(id)) : nullptr;
  return tool != nullptr ? ImageOf(tool->GetBitmapFor(aui).ConvertToImage()) : Image{};
}

std::string ToolTip(const CToolBar& bar, UINT id) {
  auto* aui = dynamic_cast<wxAuiToolBar*>(WxOf(bar));
  return aui != nullptr ? std::string(aui->GetToolShortHelp(static_cast<int>(id)).utf8_str()) : std::string();
}

void RightClickFrame(CFrameWnd& frame, CPoint clientPoint) {
  wxWindow* w = WxOf(frame);
  if (w == nullptr) return;
  // The press comes before the release, as from a real mouse, and each gets an event object of its
  // own so that nothing a handler did to the first carries over.
  for (wxEventType type : {wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP}) {
    wxMouseEvent e(type);
    e.SetEventObject(w);
    e.SetPosition(wxPoint(clientPoint.x, clientPoint.y));
    w->GetEventHandler()->ProcessEvent(e);
  }
}

bool HoverToolButton(CToolBar& bar, UINT id) {
  auto* aui = dynamic_cast<wxAuiToolBar*>(WxOf(bar));
  if (aui == nullptr || (id != 0 && aui->FindTool(static_cast<int>(id)) == nullptr)) return false;
  wxMouseEvent e(id != 0 ? wxEVT_MOTION : wxEVT_LEAVE_WINDOW);
  e.SetEventObject(aui);
  // Aims 4 pixels inside the button's top left corner, so a button at 30, 2 is hit at 34, 6. For
  // id 0 the point lies outside the bar, to fit the leave event.
  const wxPoint at = id != 0 ? aui->GetToolRect(static_cast<int>(id)).GetPosition() + wxPoint(4, 4) : wxPoint(-1, -1);
  e.SetPosition(at);
  aui->GetEventHandler()->ProcessEvent(e);
  return true;
}

bool PressDropDownArrow(CToolBar& bar, UINT id) {
  auto* aui = dynamic_cast<wxAuiToolBar*>(WxOf(bar));
  if (aui == nullptr || aui->FindTool(static_cast<int>(id)) == nullptr) return false;
  // Sends the bar's drop-down event itself, not a mouse click, so the handler runs before this
  // returns. The click point is the button's lower left corner, where a handler can open its menu
  // below the button.
  wxAuiToolBarEvent e(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, static_cast<int>(id));
  e.SetEventObject(aui);
  e.SetDropDownClicked(true);
  const wxRect r = aui->GetToolRect(static_cast<int>(id));
  e.SetClickPoint(r.GetBottomLeft());
  e.SetItemRect(r);
  aui->GetEventHandler()->ProcessEvent(e);
  return true;
}

Image ListImage(const CListCtrl& list, int index) {
  auto* l = dynamic_cast<wxListCtrl*>(WxOf(list));
  wxImageList* images = l != nullptr ? l->GetImageList(wxIMAGE_LIST_SMALL) : nullptr;
  if (images == nullptr || index < 0 || index >= images->GetImageCount()) return {};
  return ImageOf(images->GetBitmap(index).ConvertToImage());
}

bool DoubleClickListHeader(CListCtrl& list, int x) {
  wxWindow* w = WxOf(list);
  if (w == nullptr || w->GetChildren().size() < 2) return false;
  // The report list's children: the rows' window, then the header.
  wxWindow* header = w->GetChildren()[1];
  for (wxEventType type : {wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
    wxMouseEvent e(type);
    e.m_x = x;
    // Half the header's height keeps the point inside the row whatever the font; `x` alone picks
    // the column or the divider between two.
    e.m_y = header->GetClientSize().y / 2;
    e.SetEventObject(header);
    header->GetEventHandler()->ProcessEvent(e);
  }
  return true;
}

TopLevelInfo TopLevel(const CWnd& wnd) {
  TopLevelInfo info;
  wxWindow* w = WxOf(wnd);
  if (w == nullptr) return info;
  // Climbs the toolkit's parents to the nearest one that belongs to a window object with a handle.
  // Parents without client data are passed over; if none fits, `owner` stays 0. The cast relies on
  // client data being a CWnd.
  for (wxWindow* p = w->GetParent(); p != nullptr && info.owner == 0; p = p->GetParent())
    if (auto* c = static_cast<CWnd*>(p->GetClientData()); c != nullptr) info.owner = c->m_hWnd;
  info.caption = w->HasFlag(wxCAPTION);
  info.resizable = w->HasFlag(wxRESIZE_BORDER);
  info.shown = w->IsShown();
  return info;
}

CSize DialogUnitsToPixels(const CWnd& wnd, CSize units) {
  wxWindow* w = WxOf(wnd);
  if (w == nullptr) return CSize();
  const wxSize px = w->ConvertDialogToPixels(wxSize(units.cx, units.cy));
  return CSize(px.x, px.y);
}

CSize ClientSize(const CWnd& wnd) {
  wxWindow* w = WxOf(wnd);
  if (w == nullptr) return CSize();
  const wxSize s = w->GetClientSize();
  return CSize(s.x, s.y);
}

bool DialogItemScreenRect(HWND dialog, int id, RECT* rect) {
  // Starts from the bare handle and asks its message target for the native window, so no CWnd of
  // the dialog is needed.
  IMessageTarget* target = LookupWindowHandle(dialog);
  auto* window = target != nullptr ? static_cast<wxWindow*>(target->NativeWindow()) : nullptr;
  wxWindow* item = window != nullptr ? window->FindWindow(ToWxControlId(id)) : nullptr;
  if (item == nullptr || rect == nullptr) return false;
  const wxRect r = item->GetScreenRect();
  *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

bool DialogItem(const CDialogControls& dialog, int id, DialogItemInfo& info) {
  wxWindow* w = WxAccess::DlgItem(dialog, id);
  if (w == nullptr) return false;
  // Clears what an earlier call left in `info`, since the branches below set just the fields that
  // fit their kind. When the item is missing, `info` is not touched.
  info = DialogItemInfo{};
  if (dynamic_cast<wxCheckBox*>(w) != nullptr) info.kind = "check";
  else if (dynamic_cast<wxRadioButton*>(w) != nullptr) info.kind = "radio";
  else if (auto* t = dynamic_cast<wxTextCtrl*>(w); t != nullptr) {
    info.kind = "edit";
    info.editable = t->IsEditable();
  } else if (auto* c = dynamic_cast<wxChoice*>(w); c != nullptr) {
    info.kind = "list";
    info.count = static_cast<int>(c->GetCount());
  } else if (auto* cb = dynamic_cast<wxComboBox*>(w); cb != nullptr) {
    info.kind = "combo";
    info.count = static_cast<int>(cb->GetCount());
    info.editable = cb->IsEditable();
  } else if (auto* lb = dynamic_cast<wxListBox*>(w); lb != nullptr) {
    info.kind = "listbox";
    info.count = static_cast<int>(lb->GetCount());
  } else if (dynamic_cast<wxSpinButton*>(w) != nullptr) info.kind = "spin";
  else if (dynamic_cast<wxButton*>(w) != nullptr) info.kind = "button";
  else if (dynamic_cast<wxStaticText*>(w) != nullptr) info.kind = "text";
  else info.kind = "other";
  const wxPoint p = w->GetPosition();
  info.position = CPoint(p.x, p.y);
  info.enabled = w->IsEnabled();
  return true;
}

// Setting a selection from code sends no event in the toolkit, so each branch selects first and
// then sends the matching event by hand; a handler that reads the control already finds the new
// entry. An index out of range, -1 included, changes nothing and returns false.
bool ChooseListEntry(CDialogControls& dialog, int id, int index) {
  wxWindow* item = WxAccess::DlgItem(dialog, id);
  // A drop-down list (with or without an edit part) tells its choice as the user's pick does.
  if (auto* combo = dynamic_cast<wxComboBox*>(item); combo != nullptr) {
    if (index < 0 || index >= static_cast<int>(combo->GetCount())) return false;
    combo->SetSelection(index);
    wxCommandEvent e(wxEVT_COMBOBOX, combo->GetId());
    e.SetEventObject(combo);
    e.SetInt(index);
    combo->GetEventHandler()->ProcessEvent(e);
    return true;
  }
  if (auto* choice = dynamic_cast<wxChoice*>(item); choice != nullptr) {
    if (index < 0 || index >= static_cast<int>(choice->GetCount())) return false;
    choice->SetSelection(index);
    wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
    e.SetEventObject(choice);
    e.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(e);
    return true;
  }
  auto* list = dynamic_cast<wxListBox*>(item);
  if (list == nullptr || index < 0 || index >= static_cast<int>(list->GetCount())) return false;
  list->SetSelection(index);
  wxCommandEvent e(wxEVT_LISTBOX, list->GetId());
  e.SetEventObject(list);
  e.SetInt(index);
  list->GetEventHandler()->ProcessEvent(e);
  return true;
}

bool EnterText(CDialogControls& dialog, int id, const std::string& text) {
  auto* edit = dynamic_cast<wxTextCtrl*>(WxAccess::DlgItem(dialog, id));
  if (edit == nullptr) return false;
  // SetValue is needed here and not ChangeValue, which would set the text without an event.
  edit->SetValue(wxString::FromUTF8(text));  // tells wxEVT_TEXT as typing does
  return true;
}

bool ClickCheckBox(CDialogControls& dialog, int id) {
  auto* check = dynamic_cast<wxCheckBox*>(WxAccess::DlgItem(dialog, id));
  if (check == nullptr) return false;
  // Setting the value sends no event, so one is made below. It is filled after the toggle and
  // carries the new state: a box that was clear reports 1.
  check->SetValue(!check->GetValue());
  wxCommandEvent e(wxEVT_CHECKBOX, check->GetId());
  e.SetEventObject(check);
  e.SetInt(check->GetValue() ? 1 : 0);
  check->GetEventHandler()->ProcessEvent(e);
  return true;
}

CWnd* RunningModalDialog() {
  CWnd* found = nullptr;
  // The toolkit lists top-level windows in the order they were made, so with nested dialogs the
  // last modal one found is the innermost.
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d != nullptr && d->IsModal()) found = static_cast<CWnd*>(d->GetClientData());
  return found;
}

bool ClickSpin(CDialogControls& dialog, int id, bool up) {
  auto* spin = dynamic_cast<wxSpinButton*>(WxAccess::DlgItem(dialog, id));
  if (spin == nullptr) return false;
  wxSpinEvent e(up ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, spin->GetId());
  e.SetEventObject(spin);
  // Carries the value the click asks for: at 4, up reports 5 and down reports 3. The control's own
  // value is not changed here, so a handler that reads the control still sees 4.
  e.SetPosition(spin->GetValue() + (up ? 1 : -1));
  spin->GetEventHandler()->ProcessEvent(e);
  return true;
}

void FillClientArea(CWnd& parent, CWnd& child) {
  wxWindow* p = WxOf(parent);
  wxWindow* c = WxOf(child);
  if (p == nullptr || c == nullptr) return;
  auto* sizer = new wxBoxSizer(wxVERTICAL);  // owned by the parent's window
  // Proportion 1 takes the full height and wxEXPAND the full width. The sizer stays with the
  // parent and works again at each resize; Layout below applies it now, without waiting for one.
  // SetSizer replaces a sizer set earlier.
  sizer->Add(c, 1, wxEXPAND);
  p->SetSizer(sizer);
  p->Layout();
}

std::vector<std::string> DragFormats(const COleDataSource& source) {
  std::vector<std::string> out;
  std::unique_ptr<wxDataObject> obj = WxAccess::DataObject(source);
  if (!obj) return out;
  // GetAllFormats writes into an array of the caller, which must already have room for as many
  // entries as GetFormatCount tells.
  std::vector<wxDataFormat> formats(obj->GetFormatCount());
  obj->GetAllFormats(formats.data());
  for (const wxDataFormat& f : formats) out.push_back(NameOf(f));
  return out;
}

bool DragBytes(const COleDataSource& source, const std::string& name, std::vector<BYTE>& bytes) {
  std::unique_ptr<wxDataObject> obj = WxAccess::DataObject(source);
  const wxDataFormat format = FormatOf(name);
  // Checked before `bytes` is touched, so a format that is not offered leaves the caller's data
  // alone.
  if (!obj || !obj->IsSupported(format)) return false;
  bytes.assign(obj->GetDataSize(format), 0);
  // A format with no data counts as success, and no copy is tried into an empty vector.
  return bytes.empty() || obj->GetDataHere(format, bytes.data());
}

bool HasDropTarget(const CWnd& wnd) { return WxOf(wnd) != nullptr && WxOf(wnd)->GetDropTarget() != nullptr; }

LOGFONT ThroughToolkitFont(const LOGFONT& lf) { return LogFontFromFont(FontFromLogFont(lf)); }

void AnswerFileDialog(CFileDialog& dialog, const std::vector<std::string>& chosen) {
  wxArrayString paths;
  for (const std::string& p : chosen) paths.Add(wxString::FromUTF8(p));
  WxAccess::TakePaths(dialog, paths);
}

void AnswerPrintDialog(CPrintDialog& dialog, const PrintAnswer& answer) {
  wxPrintData print;
  // Without a4Landscape the paper and orientation stay at the toolkit's defaults. The page range
  // is passed on below even when all pages are asked for.
  if (answer.a4Landscape) {
    print.SetPaperId(wxPAPER_A4);
    print.SetOrientation(wxLANDSCAPE);
  }
  wxPrintDialogData data(print);
  data.SetNoCopies(answer.copies);
  data.SetAllPages(answer.allPages);
  data.SetFromPage(answer.fromPage);
  data.SetToPage(answer.toPage);
  WxAccess::TakeResult(dialog, data);
}

void AnswerPageSetupDialog(CPageSetupDialog& dialog, const CRect& marginsMm) {
  wxPageSetupDialogData data;
  data.SetMarginTopLeft(wxPoint(marginsMm.left, marginsMm.top));
  data.SetMarginBottomRight(wxPoint(marginsMm.right, marginsMm.bottom));
  WxAccess::TakeResult(dialog, data);
}

void AnswerColorDialog(CColorDialog& dialog, COLORREF color) {
  wxColourData data;
  // A COLORREF holds red in its lowest byte, so the channels are taken out one by one: 0x0000FF
  // gives red 255, green 0 and blue 0.
  data.SetColour(wxColour(GetRValue(color), GetGValue(color), GetBValue(color)));
  WxAccess::TakeResult(dialog, data);
}

void AnswerFontDialog(CFontDialog& dialog, const std::string& face, int points, bool bold, COLORREF color) {
  wxFontData data;
  wxFontInfo info(points);
  info.FaceName(wxString::FromUTF8(face));
  if (bold) info.Bold();
  data.SetChosenFont(wxFont(info));
  data.SetColour(wxColour(GetRValue(color), GetGValue(color), GetBValue(color)));
  WxAccess::TakeResult(dialog, data);
}

}  // namespace tk::ui::testing
