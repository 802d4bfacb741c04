// The print-description page: a modeless page window (dialog 188 of the
// language file) that shows a print-description string's values, lets the
// user change them and answers the string and its summary on request.
#pragma once

#include <string>

#include "hostext/lamvex_page.h"
#include "platform/ui/dialog.h"

namespace tk::hostext {

class CTkhostextApp;

// Sent to the page: rebuild the description (or its summary) from the
// controls and answer a pointer to its Windows-1252 text, owned by the page
// and valid until the next such message or the page's end.
inline constexpr UINT kMsgGetDescription = WM_USER + 200;
inline constexpr UINT kMsgGetSummary = WM_USER + 201;

inline constexpr UINT kLamvexDialogId = 188;

class CLamvexDlg : public CDialog {
 public:
  // `app` has its language loaded and outlives the page.
  CLamvexDlg(const CTkhostextApp& app, const resources::DialogTemplate& layout, std::string description);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // What reading the description gave.
  const DescriptionResult& ReadResult() const { return readResult_; }
  // The values the controls show now.
  LamvexValues ControlValues() const;
  // Checks the list text; an invalid one is reported and gets the focus.
  bool CheckListText();
  const std::string& ListError() const { return listError_; }

 private:
  void ShowValues(const LamvexValues& values);
  void SelectScale(int listId, int value);
  int ScaleOf(int listId) const;
  void UpdateEnabled(const LamvexValues& values);
  void OnPartClicked(int id);

  const CTkhostextApp& app_;
  std::string description_;  // as given, then as last written (UTF-8)
  std::string answer_;       // the last answer of the two messages
  DescriptionResult readResult_;
  LamvexValues values_;
  int listEntries_ = 0;
  std::string listError_;
};

}  // namespace tk::hostext
