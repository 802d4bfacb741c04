/*
 * Listens through a window for the host's change notifications and starts a new check once they
 * have settled. A notification arrives as a sent message, is reduced to a kind and an object
 * identity, and either updates the document at once or waits in m_pending while a check is
 * registered or active. Updates that matter arm a timer, whose tick starts the check. Host calls
 * that depend on the current object set run under the model lock, with the set exchanged for their
 * duration. CreateHidden follows construction, and Close undoes its registrations.
 */
#include "views/bars/notify_view.h"

#include <cstdio>
#include <memory>

#include "front/tq_error.h"
#include "model/model_doc.h"
#include "platform/resources/language_resources.h"
#include "platform/ui/registered_names.h"

namespace {

constexpr UINT kMsgWorkerError = WM_USER + 301;

// The current host object set, brought back however the scope is left.
class CKeepCurrentSet {
 public:
  CKeepCurrentSet() : m_set(AUTGetCurrentObjectSet()) {}
  ~CKeepCurrentSet() { AUTSetCurrentObjectSet(m_set); }
  CKeepCurrentSet(const CKeepCurrentSet&) = delete;
  CKeepCurrentSet& operator=(const CKeepCurrentSet&) = delete;

 private:
  HAUTSET m_set;
};

// The host's notifications go to the window named in the registration, as
// the registered message; the notification handle lives as long as the
// delivery, so the window handles it at once.
class CWindowNotifySink : public tk::objbase::NotifySink {
 public:
  // SendMessage returns only after WindowProc has finished, so notify is still valid while
  // OnNotify reads it.
  void Notify(AUTWND window, int kind, HAUTNOTIFY notify) override {
    ::SendMessage(static_cast<HWND>(reinterpret_cast<intptr_t>(window)), CNotifyView::NotifyMessage(),
                  static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(notify));
  }
};

AUTWND AutWindow(HWND hwnd) { return reinterpret_cast<AUTWND>(static_cast<intptr_t>(hwnd)); }

void SetErrorTitle(UINT id, const char* fallback) {
  AUTSetErrorTitle(tk::resources::AppResources().LoadString(id).value_or(fallback).c_str());
}

}  // namespace

// The order of the six values matters: identities are compared whole, and HandleBlock also
// compares the first two, type and id, alone. A null object gives an empty identity.
CHostIdentity HostIdentityOf(HAUTOBJ object) {
  if (!object) return {};
  return {AUTGetObjectType(object), AUTGetObjectID(object), AUTGetUnitType(object),
          AUTGetUnitID(object),     AUTGetEnvType(object),  AUTGetEnvID(object)};
}

UINT CNotifyView::NotifyMessage() {
  // The number is assigned at run time, so it cannot be a case label; WindowProc tests for it
  // before its switch.
  static const UINT message = RegisterWindowMessage("AUT_NOTIFY_MESSAGE");
  return message;
}

void CNotifyView::InstallNotifySink() {
  static CWindowNotifySink& sink = *new CWindowNotifySink;
  tk::objbase::SetNotifySink(&sink);
}

CNotifyView::CNotifyView(INotifyDocument& doc) : m_doc(doc) {
  m_set = AUTOpenObjectSet(AUT_SET_PROJECT);
  m_types.assign(std::begin(kWatchedTypes), std::end(kWatchedTypes));
  HAUTOBJ host = m_doc.HostObject();
  if (m_set && host) {
    std::lock_guard lock(ModelLock());
    // Declared after the lock, so the former set is brought back while the lock is still held. The
    // other methods that take both keep this order.
    CKeepCurrentSet keep;
    AUTSetCurrentObjectSet(m_set);
    // The environment is entered into the view's own set and is what the registrations refer to.
    // Without a set, a host object or an environment, CreateHidden fails.
    if (HAUTOBJ env = AUTGetEnvObject(host)) m_environment = AUTOSEnterObjectSet(m_set, env);
  }
}

CNotifyView::~CNotifyView() {
  m_types.clear();
  StopTimer();
  // After Close the environment and the set are null, so neither is given back twice.
  if (m_environment && Handle()) {
    for (int type : kWatchedTypes)
      AUTUnRegisterNotify(type, m_environment, kRegisterCode, AutWindow(Handle()));
  }
  if (m_set) AUTOSCloseObjectSet(m_set);
  DestroyHandle();
}

bool CNotifyView::CreateHidden() {
  // The window comes first, because each registration names its handle as the receiver.
  if (!CreateHandle()) return false;
  if (!m_environment) {
    DestroyHandle();
    return false;
  }
  std::lock_guard lock(ModelLock());
  CKeepCurrentSet keep;
  AUTSetCurrentObjectSet(m_set);
  for (int type : m_types) {
    // A type that cannot be registered leads to an error object, and the loop goes on with the
    // rest; the method still returns true.
    if (AUTRegisterNotify(type, m_environment, kRegisterCode, AutWindow(Handle())) == AUT_OK) continue;
    CTqError error(type == AUT_TYPE_SYMBOL_TABLE ? kErrSymbolTableNotify : kErrBlockNotify, 0, 3);
  }
  return true;
}

void CNotifyView::Close() {
  StopTimer();
  m_doc.CancelCheck();
  if (m_environment) {
    std::lock_guard lock(ModelLock());
    CKeepCurrentSet keep;
    AUTSetCurrentObjectSet(m_set);
    for (int type : m_types) AUTUnRegisterNotify(type, m_environment, kRegisterCode, AutWindow(Handle()));
    // The environment belongs to this set, so the registrations are taken back before the set is
    // closed.
    AUTOSCloseObjectSet(m_set);
    m_environment = nullptr;
    m_set = nullptr;
  }
  DestroyHandle();
}

// Posted rather than sent: the caller does not wait, and the window's thread does the work later.
void CNotifyView::PostCheckDone() { ::PostMessage(Handle(), WM_COMMAND, kCmdCheckDone, 0); }

void CNotifyView::PostError(const tk::objbase::ErrorBox& box) {
  auto copy = std::make_unique<tk::objbase::ErrorBox>(box);
  // The message carries the ownership. Only an accepted post releases the copy, which WindowProc
  // then deletes; after a failed post it is deleted here.
  if (::PostMessage(Handle(), kMsgWorkerError, 0, reinterpret_cast<LPARAM>(copy.get()))) copy.release();
}

LRESULT CNotifyView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == NotifyMessage()) {
    OnNotify(static_cast<int>(wParam), reinterpret_cast<HAUTNOTIFY>(lParam));
    return 0;
  }
  switch (message) {
    case WM_TIMER:
      if (wParam == kRestartTimer) OnTimer();
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kCmdCheckDone) {
        // Notifications kept during the check are handled before the document finishes it.
        HandlePending();
        m_doc.CheckDone();
      }
      return 0;
    case kMsgWorkerError: {
      std::unique_ptr<tk::objbase::ErrorBox> box(reinterpret_cast<tk::objbase::ErrorBox*>(lParam));
      if (box) std::fprintf(stderr, "tkeditor: %s\n", box->text.c_str());
      return 0;
    }
    default:
      return 0;
  }
}

void CNotifyView::OnNotify(int kind, HAUTNOTIFY notify) {
  // HandleNotice leaves no set current, so the caller's set is brought back here.
  CKeepCurrentSet keep;
  Notice notice{kind, {}};
  int* six = notice.object.data();
  // The handle ends with the delivery, so the identity is copied out before the notice may be
  // kept.
  if (AUTGetNotifyObject(notify, &six[0], &six[1], &six[2], &six[3], &six[4], &six[5]) != AUT_OK) return;
  if (m_doc.CheckRegistered() || m_doc.CheckActive()) {
    // Kept until the check has ended: the timer handles it then.
    m_pending.push_back(notice);
    ArmTimer();
    return;
  }
  if (HandleNotice(notice)) {
    m_doc.UpdateLocalReferences();
    ArmTimer();
  }
}

bool CNotifyView::HandleNotice(const Notice& notice) {
  std::lock_guard lock(ModelLock());
  HAUTSET temporary = AUTOpenObjectSet(AUT_SET_PROJECT);
  if (!temporary) return false;
  // The document's reloads run with this temporary set as the current one. On both ways out it
  // stops being current before it is closed, so no closed set remains current.
  AUTSetCurrentObjectSet(temporary);
  bool handled = false;
  try {
    switch (notice.object[0]) {
      case AUT_TYPE_SYMBOL_TABLE:
        handled = HandleSymbolTable(notice);
        break;
      case AUT_TYPE_FB:
      case AUT_TYPE_FC:
      case AUT_TYPE_DB:
      case AUT_TYPE_BLOCK_OTHER:
        handled = HandleBlock(notice);
        break;
      default:
        break;
    }
  } catch (...) {
    AUTSetCurrentObjectSet(nullptr);
    AUTOSCloseObjectSet(temporary);
    throw;
  }
  AUTSetCurrentObjectSet(nullptr);
  AUTOSCloseObjectSet(temporary);
  return handled;
}

bool CNotifyView::HandleSymbolTable(const Notice& notice) {
  SetErrorTitle(IDS_NOTIFY_SYMBOL_TITLE, "Symboltabelle");
  if (notice.kind == AUT_NOTIFY_CREATED) {
    // A new table counts only while the document has none; changes and deletions count only for
    // the table it has stored.
    if (m_doc.SymbolTable()) return false;
    if (!m_doc.ReloadBlockObjects()) return false;
  } else {
    const std::optional<CHostIdentity> stored = m_doc.SymbolTable();
    if (!stored || *stored != notice.object) return false;
    if (notice.kind == AUT_NOTIFY_DELETED) m_doc.ForgetSymbolTable();
  }
  m_doc.ReloadSymbolTable();
  return true;
}

bool CNotifyView::HandleBlock(const Notice& notice) {
  SetErrorTitle(IDS_NOTIFY_BLOCK_TITLE, "Bausteine");
  // A change of the document's own block is no reason to check it again.
  if (m_doc.BlockIdentity() == notice.object) return false;
  // The instance DB is matched by type and id alone. Its deletion makes the document forget it,
  // but no new check follows.
  if (const std::optional<CHostIdentity> db = m_doc.InstanceDBIdentity();
      db && (*db)[0] == notice.object[0] && (*db)[1] == notice.object[1]) {
    if (notice.kind == AUT_NOTIFY_DELETED) m_doc.ForgetInstanceDB();
    return false;
  }
  if (m_doc.HostObject()) m_doc.ReloadContainerSet();
  return true;
}

void CNotifyView::HandlePending() {
  if (m_pending.empty() || m_doc.CheckRegistered() || m_doc.CheckActive()) return;
  // The list is taken out first, so notices that arrive meanwhile collect in an empty m_pending
  // and do not disturb the loop.
  const std::vector<Notice> pending = std::move(m_pending);
  m_pending.clear();
  bool handled = false;
  // HandleNotice stands left of the "or", so it runs for every notice even after one has been
  // handled.
  for (const Notice& notice : pending) handled = HandleNotice(notice) || handled;
  if (handled) {
    m_doc.UpdateLocalReferences();
    ArmTimer();
  }
}

void CNotifyView::ArmTimer() {
  // A running timer is not restarted, only marked. With a notice at 0 and another before the first
  // tick, that tick merely clears the mark and the second tick acts; many notices in one period
  // cost a single extra period.
  if (m_timerRunning) {
    m_rearm = true;
    return;
  }
  m_timerRunning = true;
  ::SetTimer(Handle(), kRestartTimer, kRestartMs);
}

void CNotifyView::StopTimer() {
  if (!m_timerRunning) return;
  m_timerRunning = false;
  m_rearm = false;
  ::KillTimer(Handle(), kRestartTimer);
}

void CNotifyView::OnTimer() {
  if (m_rearm) {
    m_rearm = false;
    return;
  }
  if (!m_doc.CheckRegistered() && !m_doc.CheckActive()) {
    // The timer must stop before the kept notices are handled. Only then does m_timerRunning show
    // whether they armed it again, in which case the check waits for that new tick.
    StopTimer();
    HandlePending();
    if (m_timerRunning) return;  // the kept notifications changed the block: a second more
    m_doc.StartCheck(this);
  } else if (m_doc.CheckOnThisThread()) {
    StopTimer();
  } else {
    // The timer keeps running after the cancel, so later ticks try again until the check has
    // ended.
    m_doc.CancelCheck();
  }
}
