#include "app/sheet/tq_property_sheet.h"

#include "app/sheet/ese_pg.h"
#include "app/sheet/print_opt.h"
#include "platform/resources/language_resources.h"

namespace {

constexpr int kEseNewEntry = 1244;     // the program list's entry field
constexpr int kPrintStepRange = 1160;  // the printer page's step range

// The window's rectangle in its parent's client coordinates.
CRect PlaceOf(const CWnd& parent, const CWnd& child) {
  CRect r;
  child.GetWindowRect(&r);
  CPoint topLeft(r.left, r.top);
  parent.ScreenToClient(&topLeft);
  return CRect(topLeft.x, topLeft.y, topLeft.x + r.Width(), topLeft.y + r.Height());
}

}  // namespace

void CTqPropertySheet::OnShowWindow(BOOL show, UINT status) {
  CPropertySheet::OnShowWindow(show, status);
  if (!show) return;
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  CWnd* apply = GetDlgItem(ID_APPLY_NOW);
  CWnd* help = GetDlgItem(IDHELP);
  if (ok != nullptr && cancel != nullptr && apply != nullptr) {
    const CRect okAt = PlaceOf(*this, *ok);
    const CRect cancelAt = PlaceOf(*this, *cancel);
    const CRect applyAt = PlaceOf(*this, *apply);
    // Cancel takes Apply's place: one button's step left of Help.
    const int cancelLeft =
        help != nullptr ? PlaceOf(*this, *help).left + okAt.left - cancelAt.left : applyAt.left;
    ok->MoveWindow(GetTabControlRect().left + kDialogFrameWidth, okAt.top, okAt.Width(), okAt.Height());
    cancel->MoveWindow(cancelLeft, cancelAt.top, cancelAt.Width(), cancelAt.Height());
    apply->ShowWindow(SW_HIDE);
  }
  const auto retitle = [](CWnd* button, UINT textId) {
    if (button == nullptr) return;
    if (auto text = tk::resources::AppResources().LoadString(textId)) button->SetWindowText(*text);
  };
  retitle(ok, kTextOk);
  retitle(cancel, kTextCancel);
  retitle(help, kTextHelp);
  if (ok != nullptr && m_documentLocked) ok->EnableWindow(m_perBlockSettings ? FALSE : TRUE);
}

bool CTqPropertySheet::OnCmdMsg(UINT id, Query query, CCmdUI* ui) {
  if (id == IDOK && query == Query::execute) {
    CPropertyPage* page = GetActivePage();
    // Enter in the program list's entry field adds nothing and closes nothing.
    if (dynamic_cast<CEsePg*>(page) != nullptr && page->FocusedDlgItem() == kEseNewEntry) return true;
    // Enter in the step range checks it; the sheet stays.
    if (auto* print = dynamic_cast<CPrintOpt*>(page);
        print != nullptr && print->FocusedDlgItem() == kPrintStepRange) {
      print->Validate();
      return true;
    }
  }
  return CPropertySheet::OnCmdMsg(id, query, ui);
}
