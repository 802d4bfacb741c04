// The editor's print dialog (template 1538): the printer, printing into a
// file, what to print (the current view or the views of the print options),
// the page range, the button that opens the print options and the button
// that keeps the choices without printing. Cancelling restores the printer
// settings that were in force when the dialog opened.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

// What the dialog asks of the program.
class IPrintDialogHost {
 public:
  virtual ~IPrintDialogHost() = default;
  // The print manager runs a preview (the dialog's second print mode).
  virtual bool IsPreviewMode() = 0;
  // Opens the printer options; nonzero when the user confirmed them.
  virtual int RunPrinterOptions() = 0;
  // A copy of the application's printer settings, taken when the dialog
  // opens, and put back when it is cancelled.
  virtual void KeepPrinterSettings() = 0;
  virtual void RestorePrinterSettings() = 0;
};

class CXPrntDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = 1538;
  static constexpr UINT kPreviewTitle = 50449;
  static constexpr int kSettings = 5;  // keeps the choices, ends with kSettingsResult
  static constexpr int kSettingsResult = 8;
  static constexpr int kPrinter = 1139;
  static constexpr int kToFile = 1040;
  static constexpr int kFileName = 1090;
  static constexpr int kCurrentView = 1047;
  static constexpr int kByOptions = 1050;
  static constexpr int kOptions = 1181;
  static constexpr int kAllPages = 1056;
  static constexpr int kPages = 1058;
  static constexpr int kFromPage = 1152;
  static constexpr int kToPage = 1153;
  static constexpr int kMinPage = 1;
  static constexpr int kMaxPage = 65535;

  explicit CXPrntDlg(IPrintDialogHost& host) : CDialog(kTemplate), m_host(&host) {}
  // A dialog with the choices of another.
  CXPrntDlg(const CXPrntDlg& other);
  CXPrntDlg& operator=(const CXPrntDlg&) = delete;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override;

  // The preview hides printing into a file.
  void SetHidePrintToFile(bool hide) { m_hidePrintToFile = hide; }
  bool IsByOptions() const { return m_what == 1; }
  bool IsPageRange() const { return m_range == 1; }

  int m_range = 0;  // 0 all pages, 1 from/to
  int m_what = 0;   // 0 the current view, 1 the views of the print options
  int m_fromPage = 0;
  int m_toPage = 0;
  int m_option = 0;  // print into a file
  std::string m_fileName;
  int m_settingsRequested = 0;

 private:
  void UpdateEnabling();

  IPrintDialogHost* m_host;
  bool m_hidePrintToFile = false;
  std::string m_caption;
};
