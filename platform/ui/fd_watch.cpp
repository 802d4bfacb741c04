#include "platform/ui/fd_watch.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <utility>

#include "platform/ui/app.h"

namespace tk::ui {

struct CFdWatch::Impl : wxEventLoopSourceHandler {
  Impl(int f, std::function<bool()> r) : fd(f), ready(std::move(r)) { Start(); }
  ~Impl() override { Stop(); }

  void Start() { source = wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT); }
  void Stop() {
    delete source;  // the loop watches the descriptor no longer
    source = nullptr;
  }

  void OnReadWaiting() override {
    if (running) {
      // The descriptor stays readable until the running call has read it:
      // watched on, the nested loop would do nothing else.
      Stop();
      return;
    }
    running = true;
    const bool more = ready();
    running = false;
    // What ran may have changed what the commands offer (a download or a
    // connection that ended beside the window): their states are brought up
    // to date when the loop is next idle, as after a dispatched message.
    MarkCommandStatesStale();
    wxWakeUpIdle();
    if (!more)
      Stop();
    else if (source == nullptr)
      Start();
  }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

  int fd;
  std::function<bool()> ready;
  wxEventLoopSource* source = nullptr;
  bool running = false;
};

CFdWatch::CFdWatch(int fd, std::function<void()> ready)
    : CFdWatch(fd, std::function<bool()>([ready = std::move(ready)] {
        ready();
        return true;
      })) {}
CFdWatch::CFdWatch(int fd, std::function<bool()> ready) : impl_(std::make_unique<Impl>(fd, std::move(ready))) {}
CFdWatch::~CFdWatch() = default;

}  // namespace tk::ui
