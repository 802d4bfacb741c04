#include "platform/ui/common_dialogs.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/paper.h>
#include <wx/printdlg.h>
#include <wx/wx.h>

#include <cmath>
#include <filesystem>

#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wx_access.h"

namespace {

// The owner's window; a gone owner or none: the main window.
wxWindow* ownerOf(HWND parent) {
  if (wxWindow* w = tk::ui::WxOf(CWnd::FromHandle(parent)); w != nullptr) return w;
  return tk::ui::WxOf(AfxGetMainWnd());
}

using tk::ui::Utf8Of;

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : filter) {
    if (c == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
    out.emplace_back(parts[i], parts[i + 1]);
  }
  return out;
}

// ---- CFileDialog ----------------------------------------------------------------------

CFileDialog::CFileDialog(bool open, std::string defExt, std::string fileName, DWORD flags, std::string filter,
                         CWnd* parent)
    : open_(open), defExt_(std::move(defExt)), fileName_(std::move(fileName)), filter_(std::move(filter)),
      flags_(flags), parent_(parent != nullptr ? parent->m_hWnd : 0) {}

INT_PTR CFileDialog::DoModal() {
  wxString wildcard;
  for (const auto& [desc, pattern] : ParseFileFilter(filter_)) {
    if (!wildcard.empty()) wildcard += "|";
    wildcard += wxString::FromUTF8(desc) + "|" + wxString::FromUTF8(pattern);
  }
  if (wildcard.empty()) wildcard = wxFileSelectorDefaultWildcardStr;
  long style = open_ ? wxFD_OPEN : wxFD_SAVE;
  if (open_ && (flags_ & OFN_FILEMUSTEXIST)) style |= wxFD_FILE_MUST_EXIST;
  if (open_ && (flags_ & OFN_ALLOWMULTISELECT)) style |= wxFD_MULTIPLE;
  if (!open_ && (flags_ & OFN_OVERWRITEPROMPT)) style |= wxFD_OVERWRITE_PROMPT;
  wxFileDialog dlg(ownerOf(parent_), wxString::FromUTF8(m_strTitle), wxString::FromUTF8(m_strInitialDir),
                   wxString::FromUTF8(fileName_), wildcard, style);
  if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
  wxArrayString all;
  if (style & wxFD_MULTIPLE) dlg.GetPaths(all);
  else all.Add(dlg.GetPath());
  TakePaths(all);
  return IDOK;
}

void CFileDialog::TakePaths(const wxArrayString& chosen) {
  paths_.clear();
  for (const wxString& p : chosen) {
    std::filesystem::path path(Utf8Of(p));
    if (!open_ && !defExt_.empty() && !path.has_extension()) path += "." + defExt_;
    paths_.push_back(path.string());
  }
}

std::string CFileDialog::GetFileName() const { return std::filesystem::path(GetPathName()).filename().string(); }

std::string CFileDialog::GetFileExt() const {
  const std::string e = std::filesystem::path(GetPathName()).extension().string();
  return e.empty() ? e : e.substr(1);
}

// ---- fonts --------------------------------------------------------------------------------

wxFont tk::ui::FontFromLogFont(const LOGFONT& lf) {
  // Character height in pixels at 96 dpi; a cell height is taken as is.
  const double px = std::abs(static_cast<double>(lf.lfHeight));
  const double points = px == 0 ? 10.0 : px * 72.0 / 96.0;
  wxFontInfo info(points);
  info.FaceName(wxString::FromUTF8(lf.lfFaceName));
  if (lf.lfWeight >= FW_BOLD) info.Bold();
  if (lf.lfItalic) info.Italic();
  if (lf.lfUnderline) info.Underlined();
  if (lf.lfStrikeOut) info.Strikethrough();
  return wxFont(info);
}

LOGFONT tk::ui::LogFontFromFont(const wxFont& font) {
  LOGFONT lf;
  lf.lfHeight = -static_cast<LONG>(std::lround(font.GetFractionalPointSize() * 96.0 / 72.0));
  lf.lfWeight = font.GetNumericWeight() >= 600 ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL ? 1 : 0;
  lf.lfUnderline = font.GetUnderlined() ? 1 : 0;
  lf.lfStrikeOut = font.GetStrikethrough() ? 1 : 0;
  lf.lfFaceName = Utf8Of(font.GetFaceName());
  return lf;
}

CFontDialog::CFontDialog(const LOGFONT* initial, CWnd* parent) : parent_(parent != nullptr ? parent->m_hWnd : 0) {
  if (initial != nullptr) m_lf = *initial;
}

int CFontDialog::GetSize() const { return static_cast<int>(std::lround(std::abs(m_lf.lfHeight) * 720.0 / 96.0)); }

INT_PTR CFontDialog::DoModal() {
  wxFontData data;
  data.SetInitialFont(tk::ui::FontFromLogFont(m_lf));
  data.SetColour(wxColour(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)));
  wxFontDialog dlg(ownerOf(parent_), data);
  if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
  TakeResult(dlg.GetFontData());
  return IDOK;
}

void CFontDialog::TakeResult(const wxFontData& out) {
  const BYTE charset = m_lf.lfCharSet;
  m_lf = tk::ui::LogFontFromFont(out.GetChosenFont());
  m_lf.lfCharSet = charset;
  const wxColour c = out.GetColour();
  m_color = RGB(c.Red(), c.Green(), c.Blue());
}

INT_PTR CColorDialog::DoModal() {
  wxColourData data;
  data.SetColour(wxColour(GetRValue(m_color), GetGValue(m_color), GetBValue(m_color)));
  wxColourDialog dlg(ownerOf(parent_), &data);
  if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
  TakeResult(dlg.GetColourData());
  return IDOK;
}

void CColorDialog::TakeResult(const wxColourData& data) {
  const wxColour c = data.GetColour();
  m_color = RGB(c.Red(), c.Green(), c.Blue());
}

// ---- printing -------------------------------------------------------------------------------

namespace {
wxPrintData printDataOf(const PageSetup& page) {
  wxPrintData pd;
  pd.SetPaperId(wxPAPER_NONE);
  const bool landscape = page.widthMm10 > page.heightMm10;
  pd.SetOrientation(landscape ? wxLANDSCAPE : wxPORTRAIT);
  pd.SetPaperSize(landscape ? wxSize(page.heightMm10 / 10, page.widthMm10 / 10)
                            : wxSize(page.widthMm10 / 10, page.heightMm10 / 10));
  return pd;
}

void pageFrom(const wxPrintData& pd, PageSetup& page) {
  wxSize mm = pd.GetPaperSize();
  if (pd.GetPaperId() != wxPAPER_NONE) {
    if (const wxPrintPaperType* t = wxThePrintPaperDatabase->FindPaperType(pd.GetPaperId()); t != nullptr)
      mm = wxSize(t->GetWidth() / 10, t->GetHeight() / 10);  // the database holds tenths of a mm
  }
  if (mm.x <= 0 || mm.y <= 0) return;
  const bool landscape = pd.GetOrientation() == wxLANDSCAPE;
  page.widthMm10 = (landscape ? mm.y : mm.x) * 10;
  page.heightMm10 = (landscape ? mm.x : mm.y) * 10;
}
}  // namespace

INT_PTR CPrintDialog::DoModal() {
  wxPrintDialogData data(printDataOf(m_page));
  data.SetMinPage(1);
  data.SetMaxPage(9999);
  data.SetAllPages(m_nFromPage == 0);
  if (m_nFromPage != 0) {
    data.SetFromPage(static_cast<int>(m_nFromPage));
    data.SetToPage(static_cast<int>(m_nToPage));
  }
  wxPrintDialog dlg(ownerOf(parent_), &data);
  if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
  TakeResult(dlg.GetPrintDialogData());
  return IDOK;
}

void CPrintDialog::TakeResult(const wxPrintDialogData& answer) {
  wxPrintDialogData out(answer);  // the toolkit reads its print data through a non-const call
  pageFrom(out.GetPrintData(), m_page);
  m_nCopies = out.GetNoCopies();
  m_nFromPage = out.GetAllPages() ? 0 : static_cast<UINT>(out.GetFromPage());
  m_nToPage = out.GetAllPages() ? 0 : static_cast<UINT>(out.GetToPage());
}

INT_PTR CPageSetupDialog::DoModal() {
  wxPageSetupDialogData data(printDataOf(m_page));
  data.SetMarginTopLeft(wxPoint(m_rectMarginsMm10.left / 10, m_rectMarginsMm10.top / 10));
  data.SetMarginBottomRight(wxPoint(m_rectMarginsMm10.right / 10, m_rectMarginsMm10.bottom / 10));
  wxPageSetupDialog dlg(ownerOf(parent_), &data);
  if (dlg.ShowModal() != wxID_OK) return IDCANCEL;
  TakeResult(dlg.GetPageSetupDialogData());
  return IDOK;
}

void CPageSetupDialog::TakeResult(const wxPageSetupDialogData& out) {
  pageFrom(out.GetPrintData(), m_page);
  const wxPoint tl = out.GetMarginTopLeft(), br = out.GetMarginBottomRight();
  m_rectMarginsMm10 = CRect(tl.x * 10, tl.y * 10, br.x * 10, br.y * 10);
}
