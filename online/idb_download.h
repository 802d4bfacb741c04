// The controller's side of a download: the controller told to load the
// blocks of its online folder again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tk::onl {
class Connection;
}

namespace tk::online {

// Tells a running controller to load its online folder again, without
// waiting: the request goes out at once and Poll takes the answer. The
// controller must greet within a window's answer deadline (a stopped one
// fails with kOnlTimeout); the loading has a deadline of its own.
class CControllerReload {
 public:
  explicit CControllerReload(const std::string& onlinePath);
  ~CControllerReload();
  CControllerReload(const CControllerReload&) = delete;
  CControllerReload& operator=(const CControllerReload&) = delete;
  // True once it ended: Result tells how.
  bool Poll();
  // 0 when the controller loaded them, or when no controller answers on
  // the path (it loads them when it starts); else the online access's
  // result with the controller's reason in Problem.
  uint32_t Result() const { return m_result; }
  const std::string& Problem() const { return m_problem; }

 private:
  std::unique_ptr<tk::onl::Connection> m_link;
  uint32_t m_result = 0;
  std::string m_problem;
  bool m_done = false;
  bool m_greeted = false;
};

}  // namespace tk::online
