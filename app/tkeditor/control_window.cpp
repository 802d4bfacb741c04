#include "app/tkeditor/control_window.h"

#include "app/doc/doc_sequencer.h"
#include "app/doc/tq_doc.h"
#include "views/frames/control_dlg.h"
#include "views/frames/main_frame.h"

namespace {

class CControlWindow : public ISequencerDialog, public IControlDlgOwner {
 public:
  CControlWindow(CTqDoc& doc, CTqController& controller)
      : m_doc(doc), m_dialog(tk::ui::MakeWnd<CControlDlg>(controller, *this)) {}
  bool Create(CMainFrame* main) { return m_dialog->Create(main) != FALSE; }

  void CheckChanges() override { m_dialog->CheckChanges(); }

  std::string DocumentText() override { return m_doc.GetTitle(); }
  int BlockNumber() override { return m_doc.GetFBNumber(); }
  const CCompilerSettings* Settings() override { return m_doc.GetBlock() ? m_doc.GetSettings() : nullptr; }
  void CloseDialog() override {
    // Not from inside the dialog's own handler: it goes at the document's
    // next status tick, hidden until then.
    m_dialog->ShowWindow(SW_HIDE);
    m_doc.Sequencer().RequestClose();
  }

 private:
  CTqDoc& m_doc;
  tk::ui::WndPtr<CControlDlg> m_dialog;
};

}  // namespace

std::unique_ptr<ISequencerDialog> MakeControlDialog(CMainFrame* main, CTqDoc& doc,
                                                    CTqController& controller) {
  auto window = std::make_unique<CControlWindow>(doc, controller);
  if (!window->Create(main)) return nullptr;
  return window;
}
