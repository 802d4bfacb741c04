// The print-description page: a modeless page window (dialog 188 of the
// language file) that shows a print-description string's values, lets the
// user change them and answers the string and its summary on request.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostext/lamvex_page.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"

namespace tk::hostext {

class CTkhostextApp;

// Sent to the page: rebuild the description (or its summary) from the
// controls and answer a pointer to its Windows-1252 text, owned by the page
// and valid until the next such message or the page's end.
inline constexpr UINT kMsgGetDescription = WM_USER + 200;
inline constexpr UINT kMsgGetSummary = WM_USER + 201;

inline constexpr UINT kLamvexDialogId = 188;
inline constexpr UINT kLamvexHelpButton = 9;
inline constexpr DWORD kLamvexHelpContext = 131260;

class CLamvexDlg : public CDialog {
 public:
  // `app` has its language loaded and outlives the page.
  CLamvexDlg(const CTkhostextApp& app, const resources::DialogTemplate& layout, std::string description);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // OK and Cancel of the embedding sheet (sent to the page as IDOK and
  // IDCANCEL): the page has ended.
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;

  // Called once when the page has ended: the sheet ended it or its window
  // went with the sheet's.
  void SetEndHandler(std::function<void()> ended) { ended_ = std::move(ended); }
  // The help button: the page's topic in the help viewer; false, with the
  // reason in `error`, when no viewer shows it.
  bool ShowHelp(std::string* error);

  // What reading the description gave.
  const DescriptionResult& ReadResult() const { return readResult_; }
  // The values the controls show now.
  LamvexValues ControlValues() const;
  // Checks the list text; an invalid one is reported and gets the focus.
  bool CheckListText();
  const std::string& ListError() const { return listError_; }
  // How the module that made the page reports an invalid list text to the
  // host's error service (null: not reported; the text is still refused).
  inline static void (*reportInvalidList)() = nullptr;

 private:
  void ShowValues(const LamvexValues& values);
  void SelectScale(int listId, int value);
  int ScaleOf(int listId) const;
  void UpdateEnabled(const LamvexValues& values);
  void OnPartClicked(int id);
  void Ended();

  const CTkhostextApp& app_;
  std::string description_;  // as given, then as last written (UTF-8)
  std::string answer_;       // the last answer of the two messages
  DescriptionResult readResult_;
  LamvexValues values_;
  int listEntries_ = 0;
  std::string listError_;
  bool checkingList_ = false;  // a report may take the focus away again
  std::function<void()> ended_;
};

// The pages made for the host's documentation tool, each until the host ends
// it: OK or Cancel of its sheet (IDOK or IDCANCEL sent to the page), or the
// page's window going with the sheet. A page waits hidden in a window of the
// library's own until the host places it in its sheet (SetParent).
class CLamvexPages {
 public:
  CLamvexPages();
  ~CLamvexPages();
  CLamvexPages(const CLamvexPages&) = delete;
  CLamvexPages& operator=(const CLamvexPages&) = delete;

  // Loads the host's language and makes a page over `description` without
  // parent; its handle goes into the first element of windows[0..*count)
  // that is 0. Results: 1 stored; -1 no count (or none above 0) or the page
  // cannot be made (then nothing of it is kept); -2 the language cannot be
  // loaded; -3 no element is 0 (the page stays made).
  int Edit(CTkhostextApp& app, HWND* windows, const int* count, const std::string& description);
  CLamvexDlg* Find(HWND window) const;
  // Releases the page that had the handle `window` (its window goes first).
  void Close(HWND window);
  std::size_t Count() const { return pages_.size(); }

 private:
  // Releases the pages that ended, from the message loop: a page ends
  // inside one of its own handlers.
  class CReleaser : public tk::ui::CMessageWindow {
   public:
    explicit CReleaser(CLamvexPages& pages) : pages_(pages) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    CLamvexPages& pages_;
  };
  struct Page {
    HWND handle;  // kept: the window may go before the page
    tk::ui::WndPtr<CLamvexDlg> dlg;
  };

  std::vector<Page> pages_;
  tk::ui::WndPtr<CFrameWnd> holder_;  // hidden, while there are pages
  CReleaser releaser_{*this};
};

}  // namespace tk::hostext
