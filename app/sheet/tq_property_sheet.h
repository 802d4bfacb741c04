// The editor's property sheet: OK at the left, Cancel where Apply was, no
// Apply, the buttons in the program's language; OK locked for per-block
// settings of a write-protected or online block; Enter in a few page
// fields does not close the sheet.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

class CTqPropertySheet : public CPropertySheet {
 public:
  // `documentLocked`: the document of the active chain view is
  // write-protected or shows its online status; `perBlockSettings`: the
  // sheet edits the settings of that block.
  CTqPropertySheet(std::string caption, bool documentLocked, bool perBlockSettings)
      : CPropertySheet(std::move(caption)),
        m_documentLocked(documentLocked),
        m_perBlockSettings(perBlockSettings) {}

  static constexpr UINT kTextOk = 50191;
  static constexpr UINT kTextCancel = 50192;
  static constexpr UINT kTextHelp = 50193;
  static constexpr int kDialogFrameWidth = 3;

  void OnShowWindow(BOOL show, UINT status) override;
  bool OnCmdMsg(UINT id, Query query, CCmdUI* ui) override;

 private:
  bool m_documentLocked;
  bool m_perBlockSettings;
};
