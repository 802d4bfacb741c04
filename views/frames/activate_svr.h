// Activation cycling: the keyboard focus passes along a list of clients
// (main frame, view toolbar, output bar, modeless dialogs; inside a block
// window its views) with commands 32892 and 32938, Shift going backwards.
#pragma once

#include <functional>
#include <memory>
#include <vector>

class IActivateClt {
 public:
  virtual ~IActivateClt() = default;
  virtual bool CanActivate() = 0;
  virtual void Activate() = 0;
};

// A client made of its owner's test and action; a missing test counts as
// "yes". The owner adds it to a list when it is made and removes it before
// it goes.
class CActivateClt : public IActivateClt {
 public:
  CActivateClt(std::function<bool()> canActivate, std::function<void()> activate)
      : m_canActivate(std::move(canActivate)), m_activate(std::move(activate)) {}
  bool CanActivate() override { return !m_canActivate || m_canActivate(); }
  void Activate() override {
    if (m_activate) m_activate();
  }

 private:
  std::function<bool()> m_canActivate;
  std::function<void()> m_activate;
};

// The clients in the order they were added (not owned).
class CActivateSvr {
 public:
  void AddClient(IActivateClt* client);
  void RemoveClient(IActivateClt* client);
  // From `from`, the next (previous) client that can be activated, wrapping
  // at the ends; `from` itself is never asked. Nothing happens when `from`
  // is not in the list or the list holds one client. True when one was
  // activated.
  bool ActivateNext(IActivateClt* from) { return Walk(from, +1); }
  bool ActivatePrev(IActivateClt* from) { return Walk(from, -1); }
  std::size_t Count() const { return m_clients.size(); }

 private:
  bool Walk(IActivateClt* from, int step);
  std::vector<IActivateClt*> m_clients;
};

// Commands that pass the focus along the activation list.
constexpr unsigned ID_ACTIVATE_NEXT = 32892;
constexpr unsigned ID_ACTIVATE_NEXT2 = 32938;
