// The documentation host's property page of a print description: the page
// of a block type or of a block object in the host's sheet of documentation
// settings. It loads the host extension (tkhostext), asks it for its page by
// the exported function, places that page inside itself and fetches the
// edited description and its summary from it by window message.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

namespace tk::docprint {

// What the extension's page answers (a pointer to its Windows-1252 text).
inline constexpr UINT kMsgGetDescription = WM_USER + 200;
inline constexpr UINT kMsgGetSummary = WM_USER + 201;

class CPrintDescriptionPage : public CPropertyPage {
 public:
  enum class Kind { kType, kObject };
  // `extension` is the absolute path of tkhostext; `description` the
  // current print description (UTF-8).
  CPrintDescriptionPage(std::string caption, std::string extension, Kind kind, std::string description);
  ~CPrintDescriptionPage() override;

  // Loads the extension and places its page; on failure the page shows why.
  BOOL OnInitDialog() override;
  // OK and Apply: the description and the summary as the extension's page
  // has them now.
  BOOL OnApply() override;
  // Cancel: the extension's page ends, the description stays.
  void OnCancel() override;
  void OnDestroy() override;

  const std::string& Description() const { return description_; }
  const std::string& Summary() const { return summary_; }
  // The extension's page; 0 before it is placed or once it has ended.
  HWND PageWindow() const { return page_; }
  // Why there is no page (empty when there is one).
  const std::string& Error() const { return error_; }

 private:
  void OnSize(UINT type, int cx, int cy) override;
  bool Fetch();
  void EndPage(int command);

  std::string extension_;
  Kind kind_;
  std::string description_;
  std::string summary_;
  std::string error_;
  HWND page_ = 0;
  bool fitted_ = false;
};

}  // namespace tk::docprint
