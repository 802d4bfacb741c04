#include "platform/ui/input_sync.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <string>

#include "platform/ui/message_queue.h"

namespace tk::ui {
namespace {

// The toolkit's functions, taken from the process (the toolkit is loaded
// already) so that the window layer needs no toolkit headers.
struct Gtk {
  using GetDefault = void* (*)();
  using XDisplayOf = Display* (*)(void*);
  using FilterFunc = int (*)(void* xevent, void* event, void* data);
  using AddFilter = void (*)(void* window, FilterFunc, void* data);
  using EventsPending = int (*)();
  using TypeName = const char* (*)(void* instance);
  using ListToplevels = void* (*)();  // GList*
  using ListFree = void (*)(void*);
  using WidgetBool = int (*)(void*);
  using FrameClockOf = void* (*)(void*);
  using RequestPhase = void (*)(void*, int);
  using SignalConnect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
  using GetData = void* (*)(void*, const char*);
  using SetData = void (*)(void*, const char*, void*);
  using ObjectSet = void (*)(void*, const char*, ...);
  using WidgetOf = void* (*)(void*);
  using TypeOf = unsigned long (*)();
  using IsA = int (*)(void*, unsigned long);
  using StateFlags = unsigned (*)(void*);
  using TimeoutAdd = unsigned (*)(unsigned, int (*)(void*), void*);
  GetDefault displayGetDefault = nullptr;
  XDisplayOf xdisplay = nullptr;
  AddFilter addFilter = nullptr;
  EventsPending eventsPending = nullptr;
  TypeName typeName = nullptr;
  ListToplevels listToplevels = nullptr;
  ListFree listFree = nullptr;
  WidgetBool mapped = nullptr;
  FrameClockOf frameClock = nullptr;
  RequestPhase requestPhase = nullptr;
  SignalConnect connect = nullptr;
  GetData getData = nullptr;
  SetData setData = nullptr;
  GetDefault settingsGetDefault = nullptr;
  ObjectSet objectSet = nullptr;
  TypeOf buttonType = nullptr;
  IsA isA = nullptr;
  StateFlags stateFlags = nullptr;
  TimeoutAdd timeoutAdd = nullptr;
  TypeOf containerType = nullptr;
  WidgetOf children = nullptr;  // a GList* of the container's children
  template <typename F>
  static bool Take(F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
    return f != nullptr;
  }
  bool Load() {
    return Take(displayGetDefault, "gdk_display_get_default") && Take(xdisplay, "gdk_x11_display_get_xdisplay") &&
           Take(addFilter, "gdk_window_add_filter") && Take(eventsPending, "gdk_events_pending") &&
           Take(typeName, "g_type_name_from_instance") && Take(listToplevels, "gtk_window_list_toplevels") &&
           Take(listFree, "g_list_free") && Take(mapped, "gtk_widget_get_mapped") &&
           Take(frameClock, "gtk_widget_get_frame_clock") && Take(requestPhase, "gdk_frame_clock_request_phase") &&
           Take(connect, "g_signal_connect_data") && Take(getData, "g_object_get_data") &&
           Take(setData, "g_object_set_data") && Take(settingsGetDefault, "gtk_settings_get_default") &&
           Take(objectSet, "g_object_set") && Take(buttonType, "gtk_button_get_type") &&
           Take(isA, "g_type_check_instance_is_a") && Take(stateFlags, "gtk_widget_get_state_flags") &&
           Take(timeoutAdd, "g_timeout_add") && Take(containerType, "gtk_container_get_type") &&
           Take(children, "gtk_container_get_children");
  }
};

// The list cell of the toolkit's lists.
struct ListCell {
  void* data;
  ListCell* next;
  ListCell* prev;
};

constexpr int kFilterContinue = 0;
constexpr int kFilterRemove = 2;
constexpr int kPhaseAfterPaint = 1 << 6;
constexpr const char* kWatchedMark = "tk-input-sync";

// Plain data: nothing of it runs at exit.
struct State {
  Gtk gtk;
  Display* dpy = nullptr;
  Window window = 0;
  Atom request = 0;
  Atom done = 0;
  bool pending = false;
  long asked = 0;  // the number of the latest request
  // The frame clocks of the shown windows asked for a frame and not drawn
  // yet; `drawn`: every one has drawn since the program went idle.
  static constexpr int kMaxClocks = 64;
  void* clocksDue[kMaxClocks] = {};
  int framesDue = 0;
  bool drawn = false;
  // Quiet idle passes since the request: the windows' own idle work (sizes
  // and layouts they put off) runs after the application's idle handler,
  // so a second pass shows whether it brought anything.
  int quietPasses = 0;
};
State g_sync;
State* g_state = nullptr;  // &g_sync once switched on

int Filter(void* xevent, void*, void*) {
  auto* e = static_cast<XEvent*>(xevent);
  if (g_state == nullptr || e->type != ClientMessage || e->xclient.window != g_state->window ||
      e->xclient.message_type != g_state->request)
    return kFilterContinue;
  g_state->asked = e->xclient.data.l[0];
  g_state->pending = true;
  g_state->drawn = false;
  wxWakeUpIdle();
  return kFilterRemove;
}

// A window's frame is drawn: styles, sizes and paints of the frame are done.
void FrameDrawn(void* clock, void*) {
  if (g_state == nullptr || g_state->framesDue == 0) return;
  for (int i = 0; i < g_state->framesDue; ++i)
    if (g_state->clocksDue[i] == clock) {
      g_state->clocksDue[i] = g_state->clocksDue[--g_state->framesDue];
      if (g_state->framesDue == 0) {
        g_state->drawn = true;
        wxWakeUpIdle();
      }
      return;
    }
}

bool NothingLeft() {
  // A due timer is not input left to handle: periodic timers are always due
  // sooner or later.
  MSG m;
  if (ThreadQueue().Peek(m, false) && m.message != WM_TIMER) return false;
  if (wxTheApp != nullptr && wxTheApp->HasPendingEvents()) return false;
  return g_state->gtk.eventsPending() == 0;
}

constexpr unsigned kStateActive = 1;  // pressed

// Whether the widget or one inside it is a button shown pressed.
bool HoldsPressedButton(void* widget, int depth) {
  const Gtk& gtk = g_state->gtk;
  if (gtk.isA(widget, gtk.buttonType()) && (gtk.stateFlags(widget) & kStateActive) != 0) return true;
  if (depth > 64 || !gtk.isA(widget, gtk.containerType())) return false;
  bool pressed = false;
  void* list = gtk.children(widget);
  for (auto* cell = static_cast<ListCell*>(list); cell != nullptr && !pressed; cell = cell->next)
    pressed = HoldsPressedButton(cell->data, depth + 1);
  gtk.listFree(list);
  return pressed;
}

// Whether a button pressed by a key (Enter, its mnemonic) is still about to
// be clicked: the toolkit shows it pressed for a while first.
bool ButtonBeingPressedByKey() {
  const Gtk& gtk = g_state->gtk;
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(g_state->dpy, DefaultRootWindow(g_state->dpy), &root, &child, &x, &y, &wx, &wy, &mask);
  if ((mask & (Button1Mask | Button2Mask | Button3Mask)) != 0) return false;  // held by the mouse
  bool pressed = false;
  void* list = gtk.listToplevels();
  for (auto* cell = static_cast<ListCell*>(list); cell != nullptr && !pressed; cell = cell->next)
    pressed = gtk.mapped(cell->data) && HoldsPressedButton(cell->data, 0);
  gtk.listFree(list);
  return pressed;
}

int LookAgain(void*) {
  wxWakeUpIdle();
  return 0;  // once
}

// Asks every shown window that has not drawn since for a frame (all of them
// when `fresh`); a window that went meanwhile is waited for no longer.
void AskForFrames(bool fresh) {
  const Gtk& gtk = g_state->gtk;
  void* due[State::kMaxClocks];
  int count = 0;
  void* list = gtk.listToplevels();
  for (auto* cell = static_cast<ListCell*>(list); cell != nullptr && count < State::kMaxClocks; cell = cell->next) {
    if (!gtk.mapped(cell->data)) continue;
    void* clock = gtk.frameClock(cell->data);
    if (clock == nullptr) continue;
    bool waited = fresh;
    for (int i = 0; i < g_state->framesDue && !waited; ++i) waited = g_state->clocksDue[i] == clock;
    if (!waited) continue;
    if (gtk.getData(clock, kWatchedMark) == nullptr) {
      gtk.connect(clock, "after-paint", reinterpret_cast<void (*)()>(&FrameDrawn), nullptr, nullptr, 0);
      gtk.setData(clock, kWatchedMark, clock);
    }
    gtk.requestPhase(clock, kPhaseAfterPaint);
    due[count++] = clock;
  }
  gtk.listFree(list);
  std::copy(due, due + count, g_state->clocksDue);
  g_state->framesDue = count;
  g_state->drawn = count == 0;
}

}  // namespace

void InstallInputSync() {
  const char* on = std::getenv("TK_INPUT_SYNC");
  if (g_state != nullptr || on == nullptr || std::strcmp(on, "1") != 0) return;
  Gtk gtk;
  if (!gtk.Load()) return;
  void* display = gtk.displayGetDefault();
  if (display == nullptr || std::strcmp(gtk.typeName(display), "GdkX11Display") != 0) return;
  State* state = &g_sync;
  *state = State{};
  state->gtk = gtk;
  state->dpy = gtk.xdisplay(display);
  state->request = XInternAtom(state->dpy, "_TK_INPUT_SYNC", False);
  state->done = XInternAtom(state->dpy, "_TK_INPUT_SYNC_DONE", False);
  state->window = XCreateSimpleWindow(state->dpy, DefaultRootWindow(state->dpy), -10, -10, 1, 1, 0, 0, 0);
  const std::string name = "tk-input-sync " + std::to_string(::getpid());
  XStoreName(state->dpy, state->window, name.c_str());
  XFlush(state->dpy);
  g_state = state;
  gtk.addFilter(nullptr, &Filter, nullptr);
  // A drawn frame shows the final state: no fading between states.
  if (void* settings = gtk.settingsGetDefault())
    gtk.objectSet(settings, "gtk-enable-animations", 0, static_cast<void*>(nullptr));
}

void EndInputSync() {
  if (g_state == nullptr) return;
  State* state = std::exchange(g_state, nullptr);
  XDestroyWindow(state->dpy, state->window);
  XFlush(state->dpy);
}

bool AnswerInputSyncWhenIdle() {
  if (g_state == nullptr || !g_state->pending) return false;
  // What the program's own requests bring back (a dialog mapped, then
  // focused; a size given) is in the queue after a round trip, and is
  // handled before the answer.
  XSync(g_state->dpy, False);
  if (!NothingLeft()) {
    g_state->drawn = false;
    g_state->framesDue = 0;
    g_state->quietPasses = 0;
    wxWakeUpIdle();
    return false;
  }
  if (++g_state->quietPasses < 2) {
    wxWakeUpIdle();
    return false;
  }
  if (ButtonBeingPressedByKey()) {
    g_state->gtk.timeoutAdd(20, &LookAgain, nullptr);
    return false;
  }
  if (!g_state->drawn) {
    // Every shown window draws a frame first (styles, sizes, paints); the
    // last one drawn wakes the loop again.
    AskForFrames(g_state->framesDue == 0);
    if (!g_state->drawn) return false;
  }
  const long answer = g_state->asked;
  g_state->pending = false;
  g_state->drawn = false;
  g_state->framesDue = 0;
  g_state->quietPasses = 0;
  XChangeProperty(g_state->dpy, g_state->window, g_state->done, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&answer), 1);
  XFlush(g_state->dpy);
  return true;
}

}  // namespace tk::ui
