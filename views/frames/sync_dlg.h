// The two modeless dialogs of the synchronisation with the process: the
// first asks to prepare the sequencer (manual mode, permanent processing of
// the transitions), the second shows while the user marks the steps to
// activate (refresh with 1254, OK activates them). Both work on the
// document's synchronisation manager.
#pragma once

#include "online/seq_sync.h"
#include "views/frames/non_modal_dlg.h"

class CSyncDlg : public CNonModalDlg {
 public:
  CSyncDlg(UINT templateId, CSyncManager& owner) : CNonModalDlg(templateId), m_owner(owner) {}
  ~CSyncDlg() override { DestroyWindow(); }
  BOOL Create(CWnd* parent);
  void OnClose() override { OnCancel(); }

 protected:
  CSyncManager& m_owner;
};

class CSyncDlg1 : public CSyncDlg {
 public:
  static constexpr UINT kTemplate = 209;
  explicit CSyncDlg1(CSyncManager& owner) : CSyncDlg(kTemplate, owner) {}
  bool IsCancelled() const { return m_cancelled; }
  // OK: the sequencer is prepared; the second dialog follows once it is
  // ready (7603 and the end when it does not get ready).
  void OnOK() override;
  void OnCancel() override;

 private:
  bool m_cancelled = false;
};

class CSyncDlg2 : public CSyncDlg {
 public:
  static constexpr UINT kTemplate = 1293;
  static constexpr int kRefresh = 1254;
  explicit CSyncDlg2(CSyncManager& owner) : CSyncDlg(kTemplate, owner) {}
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // OK: the marked steps are activated; Cancel ends without a change.
  void OnOK() override { m_owner.Close(true); }
  void OnCancel() override { m_owner.Close(false); }
};
