// A descriptor watched by the message loop: `ready` runs on the UI thread
// whenever the descriptor can be read, so that a program waits for its
// sockets without waking up to look. While `ready` runs, a nested loop
// inside it (a dialog) does not call it again: the watch rests until the
// running call has returned. The watch must not go from inside `ready`.
#pragma once

#include <functional>
#include <memory>

namespace tk::ui {

class CFdWatch {
 public:
  CFdWatch(int fd, std::function<void()> ready);
  // `ready` answers whether to watch on: after false the watch rests until
  // it goes (a descriptor that was closed inside `ready`).
  CFdWatch(int fd, std::function<bool()> ready);
  ~CFdWatch();
  CFdWatch(const CFdWatch&) = delete;
  CFdWatch& operator=(const CFdWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tk::ui
