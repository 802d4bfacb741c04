#include "platform/ui/input_sync.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/wx.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/message_queue.h"

namespace tk::ui {
namespace {

// The toolkit's display functions, taken from the process (the toolkit is
// loaded already) so that the window layer needs no toolkit headers.
struct Gdk {
  using GetDefault = void* (*)();
  using XDisplayOf = Display* (*)(void*);
  using FilterFunc = int (*)(void* xevent, void* event, void* data);
  using AddFilter = void (*)(void* window, FilterFunc, void* data);
  using EventsPending = int (*)();
  using TypeName = const char* (*)(void* instance);
  GetDefault displayGetDefault = nullptr;
  XDisplayOf xdisplay = nullptr;
  AddFilter addFilter = nullptr;
  EventsPending eventsPending = nullptr;
  TypeName typeName = nullptr;
  bool Load() {
    displayGetDefault = reinterpret_cast<GetDefault>(::dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    xdisplay = reinterpret_cast<XDisplayOf>(::dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
    addFilter = reinterpret_cast<AddFilter>(::dlsym(RTLD_DEFAULT, "gdk_window_add_filter"));
    eventsPending = reinterpret_cast<EventsPending>(::dlsym(RTLD_DEFAULT, "gdk_events_pending"));
    typeName = reinterpret_cast<TypeName>(::dlsym(RTLD_DEFAULT, "g_type_name_from_instance"));
    return displayGetDefault && xdisplay && addFilter && eventsPending && typeName;
  }
};

constexpr int kFilterContinue = 0;
constexpr int kFilterRemove = 2;

struct State {
  Gdk gdk;
  Display* dpy = nullptr;
  Window window = 0;
  Atom request = 0;
  Atom done = 0;
  bool pending = false;
  long asked = 0;  // the number of the latest request
};

// Plain data: nothing of it runs at exit.
State g_sync;
State* g_state = nullptr;  // &g_sync once switched on

int Filter(void* xevent, void*, void*) {
  auto* e = static_cast<XEvent*>(xevent);
  if (g_state == nullptr || e->type != ClientMessage || e->xclient.window != g_state->window ||
      e->xclient.message_type != g_state->request)
    return kFilterContinue;
  g_state->asked = e->xclient.data.l[0];
  g_state->pending = true;
  wxWakeUpIdle();
  return kFilterRemove;
}

bool NothingLeft() {
  // A due timer is not input left to handle: periodic timers are always due
  // sooner or later.
  MSG m;
  if (ThreadQueue().Peek(m, false) && m.message != WM_TIMER) return false;
  if (wxTheApp != nullptr && wxTheApp->HasPendingEvents()) return false;
  return g_state->gdk.eventsPending() == 0;
}

}  // namespace

void InstallInputSync() {
  const char* on = std::getenv("TK_INPUT_SYNC");
  if (g_state != nullptr || on == nullptr || std::strcmp(on, "1") != 0) return;
  Gdk gdk;
  if (!gdk.Load()) return;
  void* display = gdk.displayGetDefault();
  if (display == nullptr || std::strcmp(gdk.typeName(display), "GdkX11Display") != 0) return;
  State* state = &g_sync;
  *state = State{gdk, gdk.xdisplay(display), 0, 0, 0, false, 0};
  state->request = XInternAtom(state->dpy, "_TK_INPUT_SYNC", False);
  state->done = XInternAtom(state->dpy, "_TK_INPUT_SYNC_DONE", False);
  state->window = XCreateSimpleWindow(state->dpy, DefaultRootWindow(state->dpy), -10, -10, 1, 1, 0, 0, 0);
  const std::string name = "tk-input-sync " + std::to_string(::getpid());
  XStoreName(state->dpy, state->window, name.c_str());
  XFlush(state->dpy);
  g_state = state;
  gdk.addFilter(nullptr, &Filter, nullptr);
}

bool AnswerInputSyncWhenIdle() {
  if (g_state == nullptr || !g_state->pending) return false;
  // What the program's own requests bring back (a dialog mapped, then
  // focused; a size given) is in the queue after a round trip, and is
  // handled before the answer.
  XSync(g_state->dpy, False);
  if (!NothingLeft()) {
    wxWakeUpIdle();
    return false;
  }
  // Damaged windows are drawn now, before the answer leaves on the same
  // connection: whoever reads the answer sees the pictures.
  for (wxWindow* top : wxTopLevelWindows)
    if (top->IsShown()) top->Update();
  const long answer = g_state->asked;
  g_state->pending = false;
  XChangeProperty(g_state->dpy, g_state->window, g_state->done, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&answer), 1);
  XFlush(g_state->dpy);
  return true;
}

}  // namespace tk::ui
