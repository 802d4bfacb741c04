/*
 * Runs the print-description page as a child window and keeps the set of open pages.
 * CLamvexPages::Edit loads the host's language, creates the page below a shared holder frame and
 * puts its handle into the caller's array. The page fills its controls from the description string
 * and, when asked by message, builds the string or the summary from the controls again. When a
 * page ends, its end handler posts to the releaser window, which later calls Close; the page is
 * thus not destroyed inside one of its own methods.
 */
#include "hostext/page/lamvex_dlg.h"

#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

#include "app/tkeditor/help_viewer.h"
#include "hostext/hostext_app.h"
#include "platform/base/codepage.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/ui/messages.h"

namespace tk::hostext {

namespace {

constexpr int kIdPartO = 1126, kIdPartS = 1128, kIdPartD = 1127, kIdPartP = 1147, kIdPartB = 1182,
              kIdPartC = 1190, kIdPartL = 1280, kIdPartI = 1178;
constexpr int kIdScaleO = 1183, kIdScaleD = 1185, kIdScaleP = 1186;
constexpr int kIdOptionO1 = 1187, kIdOptionO2 = 1322, kIdOptionD1 = 1163, kIdOptionD2 = 1189,
              kIdOptionD3 = 1164, kIdOptionP = 1167, kIdGeneral = 1169;
constexpr int kIdAllSteps = 1175, kIdSomeSteps = 1176, kIdListText = 1160;
constexpr int kIdFirstLayout = 1299, kIdSecondLayout = 1300;

constexpr UINT kTextWholePage = 50263;
constexpr UINT kTextPageWidth = 50267;

// Pads to three digits so that the entries line up: " 80%" under "200%".
std::string Percent(int value) {
  std::string digits = std::to_string(value);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
  return digits + "%";
}

// The number at the start of a list entry (after blanks); 0 when none.
int LeadingNumber(const std::string& text) {
  // from_chars does not skip blanks itself, and it stops at the percent sign: " 80%" gives 80. A
  // text without a leading number gives 0, which is also kScaleWholePage; ScaleOf relies on that.
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string::npos) return 0;
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
  return ec == std::errc() ? value : 0;
}

// The entries of a scale list: the percentages from 200 down to 20, then
// the two named settings.
std::vector<std::string> ScaleEntries(const CTkhostextApp& app) {
  std::vector<std::string> entries;
  // Makes ten entries, 200% at index 0 down to 20% at index 9. The named settings follow at 10 and
  // 11, and SelectScale uses these indexes as fixed numbers.
  for (int percent = 200; percent >= 20; percent -= 20) entries.push_back(Percent(percent));
  // A missing text still adds an empty entry, so the indexes do not shift.
  entries.push_back(app.String(kTextWholePage).value_or(std::string()));
  entries.push_back(app.String(kTextPageWidth).value_or(std::string()));
  return entries;
}

}  // namespace

CLamvexDlg::CLamvexDlg(const CTkhostextApp& app, const resources::DialogTemplate& layout,
                       std::string description)
    : CDialog(layout), app_(app), description_(std::move(description)) {
  // The list text is checked when the user leaves it.
  NotifyEditKillFocus();
}

BOOL CLamvexDlg::OnInitDialog() {
  LamvexValues values;
  // After a failed read `values` still has the initial settings, so the page opens with those, and
  // readResult_ keeps the reason.
  readResult_ = ReadDescription(description_, values);
  ShowValues(values);
  return TRUE;
}

// Rebuilds the whole list each time, so an extra entry from an earlier value disappears.
void CLamvexDlg::SelectScale(int listId, int value) {
  std::vector<std::string> entries = ScaleEntries(app_);
  int index = -1;
  if (value == kScaleWholePage) {
    index = 10;
  } else if (value == kScalePageWidth) {
    index = 11;
  } else if (value >= 20 && value <= 200 && value % 20 == 0) {
    // 200 gives index 0, 140 gives 3 and 20 gives 9.
    index = (200 - value) / 20;
  } else {
    // Another value gets an entry of its own in front of the first smaller one.
    index = 0;
    while (index < 10 && LeadingNumber(entries[static_cast<std::size_t>(index)]) > value) ++index;
    // For 150 the search passes 200, 180 and 160 and stops at 140, so "150" goes in at index 3.
    // The named settings move down by one, which does no harm because ScaleOf reads the text and
    // not the index.
    entries.insert(entries.begin() + index, std::to_string(value));
  }
  SetComboItems(listId, entries);
  SetComboSel(listId, index);
}

int CLamvexDlg::ScaleOf(int listId) const {
  const std::string text = GetDlgItemText(listId);
  // Page width has to be recognised by its text first; LeadingNumber would give 0 for a name and
  // so report the whole page.
  if (text == app_.String(kTextPageWidth).value_or(std::string())) return kScalePageWidth;
  return LeadingNumber(text);
}

void CLamvexDlg::ShowValues(const LamvexValues& v) {
  // Stored before the controls change, so notifications that setting them may cause find the new
  // values.
  values_ = v;
  const std::pair<int, bool> checks[] = {
      {kIdPartO, v.partO},       {kIdPartS, v.partS},       {kIdPartD, v.partD},
      {kIdPartP, v.partP},       {kIdPartB, v.partB},       {kIdPartC, v.partC},
      {kIdPartL, v.partL},       {kIdPartI, v.partI},       {kIdOptionO1, v.optionO1},
      {kIdOptionO2, v.optionO2}, {kIdOptionD1, v.optionD1}, {kIdOptionD2, v.optionD2},
      {kIdOptionD3, v.optionD3}, {kIdOptionP, v.optionP},   {kIdGeneral, v.general},
  };
  for (const auto& [id, on] : checks) CheckDlgButton(id, on ? 1 : 0);
  // Both buttons of each radio pair are set, so no earlier choice stays checked.
  CheckDlgButton(kIdAllSteps, v.listChoice == 0 ? 1 : 0);
  CheckDlgButton(kIdSomeSteps, v.listChoice != 0 ? 1 : 0);
  CheckDlgButton(kIdFirstLayout, v.generalChoice == 0 ? 1 : 0);
  CheckDlgButton(kIdSecondLayout, v.generalChoice != 0 ? 1 : 0);
  SelectScale(kIdScaleO, v.scaleO);
  SelectScale(kIdScaleD, v.scaleD);
  SelectScale(kIdScaleP, v.scaleP);
  SetDlgItemText(kIdListText, v.listText);
  UpdateEnabled(v);
}

// The counterpart of ShowValues. It assigns each field of LamvexValues, so no initial value gets
// through; a control added to the page must be added in both. Greyed controls are read as well,
// which keeps their settings while their part is off.
LamvexValues CLamvexDlg::ControlValues() const {
  LamvexValues v;
  const auto on = [this](int id) { return IsDlgButtonChecked(id) != 0; };
  v.partO = on(kIdPartO);
  v.partS = on(kIdPartS);
  v.partD = on(kIdPartD);
  v.partP = on(kIdPartP);
  v.partB = on(kIdPartB);
  v.partC = on(kIdPartC);
  v.partL = on(kIdPartL);
  v.partI = on(kIdPartI);
  v.optionO1 = on(kIdOptionO1);
  v.optionO2 = on(kIdOptionO2);
  v.optionD1 = on(kIdOptionD1);
  v.optionD2 = on(kIdOptionD2);
  v.optionD3 = on(kIdOptionD3);
  v.optionP = on(kIdOptionP);
  v.general = on(kIdGeneral);
  v.listChoice = on(kIdSomeSteps) ? 1 : 0;
  v.generalChoice = on(kIdSecondLayout) ? 1 : 0;
  v.scaleO = ScaleOf(kIdScaleO);
  v.scaleD = ScaleOf(kIdScaleD);
  v.scaleP = ScaleOf(kIdScaleP);
  v.listText = GetDlgItemText(kIdListText);
  return v;
}

// Greys the controls that belong to a part that is off. The list text needs part D and also the
// choice of single steps. It goes by the values passed in, so callers must give it the current
// state.
void CLamvexDlg::UpdateEnabled(const LamvexValues& v) {
  for (const int id : {kIdScaleO, kIdOptionO1, kIdPartS, kIdOptionO2}) EnableDlgItem(id, v.partO);
  for (const int id : {kIdScaleD, kIdAllSteps, kIdSomeSteps, kIdOptionD1, kIdOptionD2, kIdOptionD3})
    EnableDlgItem(id, v.partD);
  EnableDlgItem(kIdListText, v.partD && v.listChoice != 0);
  for (const int id : {kIdScaleP, kIdOptionP}) EnableDlgItem(id, v.partP);
}

void CLamvexDlg::OnPartClicked(int id) {
  LamvexValues v = ControlValues();
  if (!v.AnyPartOn()) {
    // One part always stays on.
    CheckDlgButton(id, 1);
    // Read again because `v` still says that the part is off, and UpdateEnabled would grey its
    // controls.
    v = ControlValues();
  }
  UpdateEnabled(v);
  // Parts O, D and P have a scale list; for the others 0 skips the step.
  const int scale = id == kIdPartO ? kIdScaleO : id == kIdPartD ? kIdScaleD : id == kIdPartP ? kIdScaleP : 0;
  if (scale != 0 && IsDlgButtonChecked(id) != 0) {
    FocusDlgItem(scale);
    // A part that is switched on needs a scale, so an empty list gets 100%.
    if (GetDlgItemText(scale).empty()) SelectScale(scale, 100);
  }
  // A third reading, since SelectScale may just have changed a scale.
  values_ = ControlValues();
}

// On success it stores the number of entries and clears the error. On failure listEntries_ keeps
// its last valid value and the focus returns to the field.
bool CLamvexDlg::CheckListText() {
  const std::string text = GetDlgItemText(kIdListText);
  const std::optional<int> entries = ListTextEntries(text);
  if (entries) {
    listEntries_ = *entries;
    listError_.clear();
    return true;
  }
  listError_ = "The list of steps \"" + text + "\" is not valid: numbers and ranges such as 1-3;5.";
  // Reporting can move the focus and so bring another EN_KILLFOCUS for the same text; the flag
  // stops that nested call from reporting again.
  if (!checkingList_) {
    checkingList_ = true;
    if (reportInvalidList != nullptr) reportInvalidList();
    checkingList_ = false;
  }
  FocusDlgItem(kIdListText);
  return false;
}

BOOL CLamvexDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Buttons without a case here fall through to CDialog at the end.
  if (code == BN_CLICKED) {
    switch (id) {
      case kIdPartO:
      case kIdPartD:
      case kIdPartP:
      case kIdPartB:
      case kIdPartC:
      case kIdPartL:
      case kIdPartI:
        OnPartClicked(id);
        return TRUE;
      // Part D need not be tested for these two buttons, because UpdateEnabled disables them while
      // it is off.
      case kIdAllSteps:
        EnableDlgItem(kIdListText, false);
        return TRUE;
      case kIdSomeSteps:
        EnableDlgItem(kIdListText, true);
        FocusDlgItem(kIdListText);
        return TRUE;
      case kLamvexHelpButton: {
        std::string error;
        if (!ShowHelp(&error)) AfxMessageBox(error);
        return TRUE;
      }
      default:
        break;
    }
  }
  if (id == kIdListText && code == EN_KILLFOCUS) {
    CheckListText();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

LRESULT CLamvexDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgGetDescription || message == kMsgGetSummary) {
    // The answer comes from the controls as they are now, not from the last stored values. Asking
    // for the summary refreshes description_ as well.
    values_ = ControlValues();
    description_ = WriteDescription(values_);
    // The caller gets a bare pointer, so the bytes live in a member. They stay valid until the
    // next of these two messages or the end of the page, and are in code page 1252, not UTF-8.
    answer_ = Utf8ToCp1252(message == kMsgGetDescription ? description_ : Summary(values_, app_));
    return reinterpret_cast<LRESULT>(answer_.c_str());
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CLamvexDlg::OnOK() {
  CDialog::OnOK();
  Ended();
}

void CLamvexDlg::OnCancel() {
  CDialog::OnCancel();
  Ended();
}

// Covers a window that is destroyed without OK or Cancel; after either of them Ended finds no
// handler and does nothing.
void CLamvexDlg::OnDestroy() { Ended(); }

void CLamvexDlg::Ended() {
  if (!ended_) return;
  // The handler is moved out and cleared before the call, so it runs at most once, and a nested
  // Ended or SetEndHandler cannot destroy the function while it runs. A moved-from std::function
  // has no guaranteed state, hence the explicit null.
  std::function<void()> ended = std::move(ended_);
  ended_ = nullptr;
  ended();
}

bool CLamvexDlg::ShowHelp(std::string* error) {
  // LoadLanguage sets this path, so it is empty until a language has been asked for.
  const std::string& file = app_.HelpFile();
  if (file.empty()) {
    *error = "No help file: no language is loaded.";
    return false;
  }
  CLSID clsid{};
  IHelpViewer* viewer = nullptr;
  HRESULT hr = tk::com::ClsidFromString(kHelpViewerClsid, &clsid);
  if (SUCCEEDED(hr))
    hr = tk::com::CreateInstance(clsid, &viewer,
                                 CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
  if (FAILED(hr) || viewer == nullptr) {
    *error = "The help viewer is not available, so the help on this page cannot be shown.";
    return false;
  }
  BSTR path = tk::com::Utf8ToBstr(file);
  hr = viewer->ShowContext(path, kLamvexHelpContext);
  // The string and the viewer are given back before the result is tested, so the failure path
  // releases them too.
  SysFreeString(path);
  viewer->Release();
  if (FAILED(hr)) {
    *error = "The help viewer did not show the help on this page.";
    return false;
  }
  return true;
}

namespace {
// Posted to the releaser: the page that had the handle wParam has ended.
constexpr UINT kMsgPageEnded = WM_USER + 1;
}  // namespace

CLamvexPages::CLamvexPages() = default;
CLamvexPages::~CLamvexPages() = default;

LRESULT CLamvexPages::CReleaser::WindowProc(UINT message, WPARAM wParam, LPARAM) {
  // Reached through the message loop, after the page's handler has returned. Close ignores a
  // handle that is no longer listed.
  if (message == kMsgPageEnded) pages_.Close(static_cast<HWND>(wParam));
  return 0;
}

// Returns 1 when the handle was stored, -1 for bad arguments or a layout or window that cannot be
// had, -2 when the language does not load, and -3 when no element of the array is 0.
int CLamvexPages::Edit(CTkhostextApp& app, HWND* windows, const int* count, const std::string& description) {
  if (windows == nullptr || count == nullptr || *count <= 0) return -1;
  if (!app.LoadHostLanguage()) return -2;
  const std::optional<resources::DialogTemplate> layout = app.Dialog(kLamvexDialogId);
  // The releaser's window has to exist before a page does, because the end handler posts to it.
  if (!layout || !releaser_.CreateHandle()) return -1;
  if (!holder_) {
    // Kept in a local until Create succeeds, so a failure leaves holder_ empty and the next call
    // tries again.
    auto holder = tk::ui::MakeWnd<CFrameWnd>();
    if (!holder->Create(layout->caption)) return -1;
    holder_ = std::move(holder);
  }
  auto page = tk::ui::MakeWnd<CLamvexDlg>(app, *layout, description);
  if (!page->CreateChild(holder_.get())) {  // released here
    // The holder is the parent of the other pages too, so it goes only when there are none.
    if (pages_.empty()) holder_.reset();
    return -1;
  }
  const HWND handle = page->GetSafeHwnd();
  // Posts instead of calling Close, which would destroy the page while its OnOK, OnCancel or
  // OnDestroy is still running. The handle is captured by value because the window may be gone by
  // then.
  page->SetEndHandler([this, handle] { ::PostMessage(releaser_.Handle(), kMsgPageEnded, handle, 0); });
  pages_.push_back(Page{handle, std::move(page)});
  for (int i = 0; i < *count; ++i) {
    if (windows[i] == 0) {
      windows[i] = handle;
      return 1;
    }
  }
  return -3;
}

CLamvexDlg* CLamvexPages::Find(HWND window) const {
  // Compares the live handle too, so a page whose window is gone but whose entry still waits for
  // Close is not found.
  for (const Page& page : pages_)
    if (page.handle == window && page.dlg->GetSafeHwnd() == window) return page.dlg.get();
  return nullptr;
}

void CLamvexPages::Close(HWND window) {
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (it->handle == window) {
      // The page leaves the list before it is destroyed, so code that runs during the destruction
      // sees a list without it. The erase invalidates `it`, hence the break below.
      tk::ui::WndPtr<CLamvexDlg> page = std::move(it->dlg);
      pages_.erase(it);
      // Without this, destroying the window would run Ended and post a second message for the same
      // handle.
      page->SetEndHandler(nullptr);
      page.reset();  // destroys the window first
      break;
    }
  }
  // The parent frame goes after the last page, never before it.
  if (pages_.empty()) holder_.reset();
}

}  // namespace tk::hostext
