// The common dialogs: file open/save, font, colour, print and page setup.
// Each runs modally with DoModal (IDOK or IDCANCEL) and keeps its result.
#pragma once

#include <string>
#include <vector>

#include "platform/draw/gdi.h"
#include "platform/ui/print.h"
#include "platform/ui/wnd.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

// A filter in the classic form "Text (*.txt)|*.txt|All (*.*)|*.*||" as
// description/pattern pairs; a dangling description is dropped.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter);

class wxArrayString;
class wxColourData;
class wxFontData;
class wxPrintDialogData;
class wxPageSetupDialogData;
namespace tk::ui {
struct WxAccess;
}

// Each dialog's Take... is what DoModal does with the toolkit dialog's answer.
class CFileDialog {
 public:
  CFileDialog(bool openFileDialog, std::string defaultExt = {}, std::string fileName = {},
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, std::string filter = {}, CWnd* parent = nullptr);
  INT_PTR DoModal();
  std::string GetPathName() const { return paths_.empty() ? std::string() : paths_.front(); }
  std::string GetFileName() const;
  std::string GetFileExt() const;
  const std::vector<std::string>& GetPathNames() const { return paths_; }
  std::string m_strTitle;
  std::string m_strInitialDir;

 private:
  friend struct tk::ui::WxAccess;
  // Save dialogs give a name without extension the default one.
  void TakePaths(const wxArrayString& chosen);
  bool open_;
  std::string defExt_, fileName_, filter_;
  DWORD flags_;
  HWND parent_;  // the owner, looked up when the dialog runs
  std::vector<std::string> paths_;
};

class CFontDialog {
 public:
  explicit CFontDialog(const LOGFONT* initial = nullptr, CWnd* parent = nullptr);
  INT_PTR DoModal();
  void GetCurrentFont(LOGFONT* lf) const { *lf = m_lf; }
  int GetSize() const;  // tenths of a point
  COLORREF GetColor() const { return m_color; }
  LOGFONT m_lf;
  COLORREF m_color = 0;

 private:
  friend struct tk::ui::WxAccess;
  // Keeps the requested character set.
  void TakeResult(const wxFontData& data);
  HWND parent_;  // the owner, looked up when the dialog runs
};

class CColorDialog {
 public:
  explicit CColorDialog(COLORREF initial = 0, CWnd* parent = nullptr) : m_color(initial), parent_(parent != nullptr ? parent->m_hWnd : 0) {}
  INT_PTR DoModal();
  COLORREF GetColor() const { return m_color; }
  COLORREF m_color;

 private:
  friend struct tk::ui::WxAccess;
  void TakeResult(const wxColourData& data);
  HWND parent_;  // the owner, looked up when the dialog runs
};

// Print setup: the paper, orientation and page range for the print drivers.
class CPrintDialog {
 public:
  explicit CPrintDialog(PageSetup page = {}, CWnd* parent = nullptr) : m_page(std::move(page)), parent_(parent != nullptr ? parent->m_hWnd : 0) {}
  INT_PTR DoModal();
  PageSetup m_page;
  UINT m_nFromPage = 0;  // 0: all pages
  UINT m_nToPage = 0;
  int m_nCopies = 1;

 private:
  friend struct tk::ui::WxAccess;
  void TakeResult(const wxPrintDialogData& data);
  HWND parent_;  // the owner, looked up when the dialog runs
};

class CPageSetupDialog {
 public:
  explicit CPageSetupDialog(PageSetup page = {}, CWnd* parent = nullptr) : m_page(std::move(page)), parent_(parent != nullptr ? parent->m_hWnd : 0) {}
  INT_PTR DoModal();
  PageSetup m_page;
  CRect m_rectMarginsMm10;  // left, top, right, bottom in 0.1 mm

 private:
  friend struct tk::ui::WxAccess;
  void TakeResult(const wxPageSetupDialogData& data);
  HWND parent_;  // the owner, looked up when the dialog runs
};

