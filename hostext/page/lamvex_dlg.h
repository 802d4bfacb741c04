// The print-description page: a modeless page window (dialog 188 of the
// language file) that shows a print-description string's values, lets the
// user change them and answers the string and its summary on request.
#pragma once

#include <memory>
#include <string>
#include <vector>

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

// The pages made for the host's documentation tool, each until the host ends
// it.
class CLamvexPages {
 public:
  // Loads the host's language and makes a page over `description` without
  // parent; its handle goes into the first element of windows[0..*count)
  // that is 0. Results: 1 stored; -1 no count (or none above 0) or the page
  // cannot be made (then nothing of it is kept); -2 the language cannot be
  // loaded; -3 no element is 0 (the page stays made).
  int Edit(CTkhostextApp& app, HWND* windows, const int* count, const std::string& description);
  CLamvexDlg* Find(HWND window) const;
  // The host's sheet ended the page (OK or Cancel).
  void Close(HWND window);
  std::size_t Count() const { return pages_.size(); }

 private:
  std::vector<tk::ui::WndPtr<CLamvexDlg>> pages_;
};

}  // namespace tk::hostext
