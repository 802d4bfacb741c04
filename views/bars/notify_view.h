// The notification view of an open block: a hidden window that receives the
// host's notifications of the objects the block depends on (the block types
// and the symbol table of the block's environment) and the completion of the
// document's background check. When the block's symbol table, or another
// block of its environment, was changed, created or deleted, it brings the
// document up to date and, one second after the last such notification,
// starts the background check again. A notification that comes while the
// check runs is kept and handled once the check has ended.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "front/background_check.h"
#include "host/objbase/aut.h"
#include "host/objbase/objbase.h"
#include "platform/ui/message_queue.h"

// The six numbers that name a host object.
using CHostIdentity = std::array<int, 6>;
// The identity of a host object; all zero for none.
CHostIdentity HostIdentityOf(HAUTOBJ object);

// What the notification view does to its document.
class INotifyDocument {
 public:
  virtual ~INotifyDocument() = default;
  // The block's host object (its container); null when it has none.
  virtual HAUTOBJ HostObject() = 0;
  // The background check: a thread is registered for it, it runs, it runs
  // on the calling thread.
  virtual bool CheckRegistered() = 0;
  virtual bool CheckActive() = 0;
  virtual bool CheckOnThisThread() = 0;
  // Starts the check on a worker thread, which reports its end to `notify`.
  virtual void StartCheck(ICheckNotify* notify) = 0;
  virtual void CancelCheck() = 0;
  // The check ended: every view and observer is updated (hint 4).
  virtual void CheckDone() = 0;
  // The identity of the block's symbol table once it is known.
  virtual std::optional<CHostIdentity> SymbolTable() = 0;
  virtual void ForgetSymbolTable() = 0;
  // Reads the block's related objects again (the symbol table among them);
  // false when that failed.
  virtual bool ReloadBlockObjects() = 0;
  // The compiler's symbols read again from the symbol table, and the
  // operand texts looked up anew.
  virtual void ReloadSymbolTable() = 0;
  // The block's own host object and its instance data block (the online
  // one while the document is online).
  virtual CHostIdentity BlockIdentity() = 0;
  virtual std::optional<CHostIdentity> InstanceDBIdentity() = 0;
  // The instance data block was deleted: forgotten, the title set again.
  virtual void ForgetInstanceDB() = 0;
  // Another block of the environment changed: the compiler's symbols
  // flushed and the container's object set reloaded.
  virtual void ReloadContainerSet() = 0;
  virtual void UpdateLocalReferences() = 0;
};

class CNotifyView : public tk::ui::CMessageWindow, public ICheckNotify {
 public:
  // The watched host object types, in registration order.
  static constexpr int kWatchedTypes[] = {AUT_TYPE_FB, AUT_TYPE_FC, AUT_TYPE_DB, AUT_TYPE_BLOCK_OTHER,
                                          AUT_TYPE_SYMBOL_TABLE};
  static constexpr int kRegisterCode = 15;
  static constexpr UINT_PTR kRestartTimer = 301;
  static constexpr UINT kRestartMs = 1000;
  static constexpr UINT kCmdCheckDone = 32833;
  // Error numbers of a failed registration.
  static constexpr long kErrSymbolTableNotify = 1078, kErrBlockNotify = 1094;

  // Opens the view's object set and enters the block's environment into it.
  explicit CNotifyView(INotifyDocument& doc);
  ~CNotifyView() override;
  CNotifyView(const CNotifyView&) = delete;
  CNotifyView& operator=(const CNotifyView&) = delete;

  // Makes the window and registers for the watched types; without an
  // environment the window goes again at once (false).
  bool CreateHidden();
  // Stops the timer, cancels the check, unregisters and closes the window.
  void Close();
  HWND GetSafeHwnd() const { return Handle(); }
  HAUTOBJ Environment() const { return m_environment; }
  bool IsTimerRunning() const { return m_timerRunning; }
  bool IsRearmPending() const { return m_rearm; }
  // Notifications kept while the check ran.
  size_t PendingCount() const { return m_pending.size(); }

  // The registered message of the host's notifications.
  static UINT NotifyMessage();
  // Delivers the host's notifications to the windows that registered for
  // them (once for the process).
  static void InstallNotifySink();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- ICheckNotify (any thread)
  void PostCheckDone() override;
  void PostError(const tk::objbase::ErrorBox& box) override;

 private:
  struct Notice {
    int kind;
    CHostIdentity object;
  };
  void OnNotify(int kind, HAUTNOTIFY notify);
  // Handles one notification; true when the document was brought up to date.
  bool HandleNotice(const Notice& notice);
  bool HandleSymbolTable(const Notice& notice);
  bool HandleBlock(const Notice& notice);
  void ArmTimer();
  void StopTimer();
  void OnTimer();
  void HandlePending();

  INotifyDocument& m_doc;
  HAUTOBJ m_environment = nullptr;
  std::vector<int> m_types;
  HAUTSET m_set = nullptr;
  bool m_timerRunning = false;
  bool m_rearm = false;
  std::vector<Notice> m_pending;
};

// Text ids of the error titles of the two kinds of notification.
constexpr UINT IDS_NOTIFY_SYMBOL_TITLE = 32964, IDS_NOTIFY_BLOCK_TITLE = 32965;
