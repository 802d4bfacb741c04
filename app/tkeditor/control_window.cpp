/*
 * Adapts two kinds of dialog windows to the interfaces through which a document and its
 * synchronisation drive them. Each factory builds a wrapper that owns its dialog, creates the
 * window under the main frame and hands the wrapper over as an interface pointer. The control
 * wrapper also answers the dialog's questions from the document, so the document has to outlive
 * it.
 */
#include "app/tkeditor/control_window.h"

#include "app/doc/doc_sequencer.h"
#include "app/doc/doc_sync.h"
#include "app/doc/tq_doc.h"
#include "views/frames/control_dlg.h"
#include "views/frames/main_frame.h"
#include "views/frames/sync_dlg.h"

namespace {

class CControlWindow : public ISequencerDialog, public IControlDlgOwner {
 public:
  CControlWindow(CTqDoc& doc, CTqController& controller)
      : m_doc(doc), m_dialog(tk::ui::MakeWnd<CControlDlg>(controller, *this)) {}
  bool Create(CMainFrame* main) { return m_dialog->Create(main) != FALSE; }

  void CheckChanges() override { m_dialog->CheckChanges(); }

  std::string DocumentText() override { return m_doc.GetTitle(); }
  int BlockNumber() override { return m_doc.GetFBNumber(); }
  // Without a block the answer is null, and the document's settings are not asked for.
  const CCompilerSettings* Settings() override { return m_doc.GetBlock() ? m_doc.GetSettings() : nullptr; }
  void CloseDialog() override {
    // Not from inside the dialog's own handler: it goes at the document's
    // next status tick, hidden until then.
    m_dialog->ShowWindow(SW_HIDE);
    m_doc.Sequencer().RequestClose();
  }

 private:
  // Declared before m_dialog, so it is bound by the time the dialog's constructor receives *this.
  CTqDoc& m_doc;
  tk::ui::WndPtr<CControlDlg> m_dialog;
};

class CSyncWindow : public ISyncDialog {
 public:
  CSyncWindow(CSyncManager& manager, bool first)
      : m_dialog(first ? tk::ui::WndPtr<CSyncDlg>(tk::ui::MakeWnd<CSyncDlg1>(manager))
                       : tk::ui::WndPtr<CSyncDlg>(tk::ui::MakeWnd<CSyncDlg2>(manager))) {}
  bool Create(CMainFrame* main) { return m_dialog->Create(main) != FALSE; }
  void Hide() override {
    // Without a window handle there is nothing to hide, so the call does nothing.
    if (m_dialog->GetSafeHwnd() != 0) m_dialog->ShowWindow(SW_HIDE);
  }

 private:
  tk::ui::WndPtr<CSyncDlg> m_dialog;
};

}  // namespace

std::unique_ptr<ISequencerDialog> MakeControlDialog(CMainFrame* main, CTqDoc& doc,
                                                    CTqController& controller) {
  auto window = std::make_unique<CControlWindow>(doc, controller);
  if (!window->Create(main)) return nullptr;
  return window;
}

std::unique_ptr<ISyncDialog> MakeSyncDialog(CMainFrame* main, CSyncManager& manager, bool first) {
  auto window = std::make_unique<CSyncWindow>(manager, first);
  if (!window->Create(main)) return nullptr;
  return window;
}
