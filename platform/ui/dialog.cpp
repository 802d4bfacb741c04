/*
 * Builds dialogs, child dialogs and property sheets from wxWidgets windows behind the Windows
 * dialog interface of ids, notification codes and WM_COMMAND. CDialogControls turns the
 * declarations in controlDecls_ into toolkit controls and later finds them by id, so the current
 * values live in the controls. A user's action runs from a toolkit event through onButton or
 * onChange to a WM_COMMAND message, with IDOK and IDCANCEL ending in OnOK and OnCancel. UpdateData
 * moves the data by running DoDataExchange on the object itself. A window is attached to its
 * object before its controls are made, and a sheet's page is initialised when it is first
 * activated.
 */
#include "platform/ui/dialog.h"
#include "platform/ui/wx_access.h"
#include "platform/ui/wx_ids.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/panel.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <algorithm>

#include "platform/ui/app.h"
#include "platform/ui/bars.h"
#include "platform/ui/lists.h"
#include "platform/resources/resource_items.h"

namespace {

// Enter in a dialog presses its default button at once, as on the desktop
// the editor comes from (the toolkit shows the button pressed for a while
// first, and a focused list or tree keeps Enter for itself); a focused push
// button presses itself, a multi-line edit keeps its Enter. True when the
// key was taken.
bool PressDefaultButtonOnEnter(wxTopLevelWindow& dialog, const wxKeyEvent& e) {
  // Enter with Ctrl, Alt or Shift is left to the focused control.
  if ((e.GetKeyCode() != WXK_RETURN && e.GetKeyCode() != WXK_NUMPAD_ENTER) || e.HasAnyModifiers()) return false;
  wxWindow* focus = wxWindow::FindFocus();
  if (auto* text = dynamic_cast<wxTextCtrl*>(focus); text != nullptr && text->IsMultiLine()) return false;
  if (auto* rich = dynamic_cast<wxRichTextCtrl*>(focus); rich != nullptr && rich->IsMultiLine()) return false;
  // A key pressed while the focus is in another top-level window is not meant for this dialog's
  // buttons.
  if (focus != nullptr && wxGetTopLevelParent(focus) != &dialog) return false;
  auto* button = dynamic_cast<wxButton*>(focus);
  if (button == nullptr) button = dynamic_cast<wxButton*>(dialog.GetDefaultItem());
  // A disabled or hidden button takes no click. The key then goes on to the focused control.
  if (button == nullptr || !button->IsEnabled() || !button->IsShownOnScreen()) return false;
  // The click is handled before this function returns, so the dialog may already have been ended
  // by then.
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  return true;
}
using tk::ui::TopLeftOf;
// -1 lets the toolkit choose that measure: a box 50 wide and 0 high gives (50, -1).
wxSize size(const CRect& r) { return wxSize(r.Width() > 0 ? r.Width() : -1, r.Height() > 0 ? r.Height() : -1); }
// A layout's box may be smaller than the toolkit draws a spin button, a
// check box or a radio button with its text at the least; such a control
// keeps the toolkit's size (it reaches a little into the gap beside it)
// rather than being squeezed, which the toolkit refuses with a complaint
// each time it lays the control out.
void KeepToolkitSize(wxWindow* control) {
  if (dynamic_cast<wxSpinButton*>(control) == nullptr && dynamic_cast<wxCheckBox*>(control) == nullptr &&
      dynamic_cast<wxRadioButton*>(control) == nullptr)
    return;
  const wxSize now = control->GetSize();
  const wxSize least = control->GetBestSize();
  // Width and height are raised separately and not lowered: a 100 by 8 box whose control needs 60
  // by 15 becomes 100 by 15.
  const wxSize kept(std::max(now.x, least.x), std::max(now.y, least.y));
  if (kept != now) control->SetSize(kept);
}
wxArrayString strings(const std::vector<std::string>& items) {
  wxArrayString a;
  for (const auto& s : items) a.Add(wxString::FromUTF8(s));
  return a;
}
}  // namespace

// ---- CDialogControls ------------------------------------------------------------------

void CDialogControls::CreateControls(wxWindow* parent, wxEvtHandler* events, std::function<void(int)> onButton,
                                  std::function<void(int, UINT)> onChange) {
  // GetDlgItemWx searches this window's children, so lookups by id find nothing until it is set.
  parent_ = parent;
  // Every control below is owned by `parent`.
  for (ControlDecl s : controlDecls_) {
    // `s` is a copy, so controlDecls_ keeps its dialog units and a dialog opened again converts
    // them afresh. A horizontal unit is a quarter of the average character width, a vertical one
    // an eighth of the character height: with characters of 8 by 16 pixels, 50 by 14 units become
    // 100 by 28 pixels.
    if (dialogUnits_) {
      const wxPoint p = parent->ConvertDialogToPixels(wxPoint(s.rect.left, s.rect.top));
      const wxSize z = parent->ConvertDialogToPixels(wxSize(s.rect.Width(), s.rect.Height()));
      s.rect = CRect(p.x, p.y, p.x + z.x, p.y + z.y);
    }
    const wxString text = wxString::FromUTF8(s.text);
    // The same mapping is used by GetDlgItemWx; the event handlers below map the id back before
    // they report it.
    const int wxId = tk::ui::ToWxControlId(s.id);
    wxWindow* made = nullptr;
    switch (s.kind) {
      case Kind::text:
        made = new wxStaticText(parent, wxId, text, TopLeftOf(s.rect), size(s.rect));
        break;
      case Kind::edit:
        // The declared text is not used for edits. They start empty and get their contents from
        // the data exchange.
        made = new wxTextCtrl(parent, wxId, wxEmptyString, TopLeftOf(s.rect), size(s.rect));
        break;
      case Kind::multilineEdit:
        made = new wxTextCtrl(parent, wxId, wxEmptyString, TopLeftOf(s.rect), size(s.rect), wxTE_MULTILINE);
        break;
      case Kind::check:
        made = new wxCheckBox(parent, wxId, text, TopLeftOf(s.rect), size(s.rect));
        break;
      case Kind::radio:
        made = new wxRadioButton(parent, wxId, text, TopLeftOf(s.rect), size(s.rect));
        break;
      case Kind::radioGroupStart:
        // wxRB_GROUP opens a new group, and the plain radio buttons made after it join that group,
        // so the order of the declarations decides which buttons exclude each other.
        made = new wxRadioButton(parent, wxId, text, TopLeftOf(s.rect), size(s.rect), wxRB_GROUP);
        break;
      // A combo box's height in a layout is that of its dropped list; the
      // box itself takes the toolkit's height.
      case Kind::comboEdit:
        made = new wxComboBox(parent, wxId, wxEmptyString, TopLeftOf(s.rect), wxSize(size(s.rect).x, -1),
                              strings(s.items));
        break;
      case Kind::comboList:
        made = new wxChoice(parent, wxId, TopLeftOf(s.rect), wxSize(size(s.rect).x, -1), strings(s.items));
        break;
      case Kind::button:
        made = new wxButton(parent, wxId, text, TopLeftOf(s.rect), size(s.rect));
        break;
      case Kind::listBox:
        made = new wxListBox(parent, wxId, TopLeftOf(s.rect), size(s.rect), strings(s.items), wxLB_SINGLE);
        break;
      case Kind::spin: {
        auto* spin =
            new wxSpinButton(parent, wxId, TopLeftOf(s.rect), size(s.rect), wxSP_VERTICAL | wxSP_ARROW_KEYS);
        // A range may be declared from high to low: 100 to 0 is set as 0 to 100.
        spin->SetRange(std::min(s.min, s.max), std::max(s.min, s.max));
        // Copied out because `s` is gone by the time the arrows are pressed.
        const int buddy = s.buddy;
        // The arrows count from what the edit holds, not from a value of their own.
        auto step = [this, spin, buddy](int by) {
          return [this, spin, buddy, by](wxSpinEvent& e) {
            // The veto keeps the toolkit from stepping the value itself; the handler sets it
            // below.
            e.Veto();
            long now = spin->GetValue();
            if (wxTextCtrl* edit = dynamic_cast<wxTextCtrl*>(GetDlgItemWx(buddy)); edit != nullptr) {
              long typed = 0;
              // Text that is not a number leaves `now` at the spin button's own value. With a
              // range of 0 to 10, a typed "7" steps up to 8, and a typed "50" comes back to 10
              // through the clamp.
              if (edit->GetValue().ToLong(&typed)) now = typed;
              const long next = std::clamp(now + by, static_cast<long>(spin->GetMin()), static_cast<long>(spin->GetMax()));
              spin->SetValue(static_cast<int>(next));
              edit->SetValue(wxString::Format("%ld", next));  // tells EN_CHANGE, as typing would
            }
          };
        };
        spin->Bind(wxEVT_SPIN_UP, step(+1));
        spin->Bind(wxEVT_SPIN_DOWN, step(-1));
        made = spin;
        break;
      }
    }
    KeepToolkitSize(made);
    if ((s.style & tk::resources::kWsDisabled) != 0) made->Disable();
    // Enter in the dialog presses its default button.
    if (auto* button = dynamic_cast<wxButton*>(made);
        button != nullptr && (s.style & tk::resources::kBsDefPushButton) != 0)
      button->SetDefault();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(made); edit != nullptr) {
      if ((s.style & tk::resources::kEsReadOnly) != 0) edit->SetEditable(false);
      // Focus events stay with the control: the dialog hears of an edit
      // the user leaves through its own notification.
      const int id = s.id;
      // The handler outlives this call, so it captures copies and not references.
      if (killFocusNotes_)
        edit->Bind(wxEVT_KILL_FOCUS, [onChange, parent, id](wxFocusEvent& e) {
          // Without Skip the edit's own handling of the lost focus would not run.
          e.Skip();
          // Destroying the parent can take the focus from the edit too; no notice goes out then,
          // when the receiver may be closing down.
          if (!parent->IsBeingDeleted()) onChange(id, EN_KILLFOCUS);
        });
    }
  }
  // The controls tell their own ids (wx_ids.h).
  const auto id = [](const wxCommandEvent& e) { return static_cast<int>(tk::ui::FromWxId(e.GetId())); };
  // Command events travel up from a control to its parents, so one binding per event type on the
  // window serves all the controls.
  events->Bind(wxEVT_BUTTON, [onButton, id](wxCommandEvent& e) { onButton(id(e)); });
  // Typing in a combo box raises this event as well, so it is also told as EN_CHANGE.
  events->Bind(wxEVT_TEXT, [onChange, id](wxCommandEvent& e) { onChange(id(e), EN_CHANGE); });
  events->Bind(wxEVT_CHECKBOX, [onChange, id](wxCommandEvent& e) { onChange(id(e), BN_CLICKED); });
  events->Bind(wxEVT_RADIOBUTTON, [onChange, id](wxCommandEvent& e) { onChange(id(e), BN_CLICKED); });
  events->Bind(wxEVT_COMBOBOX, [onChange, id](wxCommandEvent& e) { onChange(id(e), CBN_SELCHANGE); });
  events->Bind(wxEVT_CHOICE, [onChange, id](wxCommandEvent& e) { onChange(id(e), CBN_SELCHANGE); });
  events->Bind(wxEVT_LISTBOX, [onChange, id](wxCommandEvent& e) { onChange(id(e), CBN_SELCHANGE); });  // LBN_SELCHANGE
  // A double click on a list's entry, and Enter in the list, which the
  // toolkit's list takes for itself.
  events->Bind(wxEVT_LISTBOX_DCLICK, [onChange, id](wxCommandEvent& e) { onChange(id(e), LBN_DBLCLK); });
}

wxWindow* CDialogControls::GetDlgItemWx(int id) const {
  // Negative numbers are refused before the mapping. The search covers direct children in the
  // order they were made, so of several controls with one id the first is found.
  if (parent_ == nullptr || id < 0) return nullptr;
  for (wxWindow* c : parent_->GetChildren())
    if (c->GetId() == tk::ui::ToWxControlId(id)) return c;
  return nullptr;
}

bool CDialogControls::HasDlgItem(int id) const { return GetDlgItemWx(id) != nullptr; }

std::string CDialogControls::GetDlgItemText(int id) const {
  wxWindow* w = GetDlgItemWx(id);
  if (w == nullptr) return {};
  wxString t;
  // The kind of control decides what its text is: the contents of an edit or combo box, the
  // selected entry of a list (empty when none is selected), the number of a spin button, and the
  // label for the rest.
  if (auto* e = dynamic_cast<wxTextCtrl*>(w)) t = e->GetValue();
  else if (auto* c = dynamic_cast<wxComboBox*>(w)) t = c->GetValue();
  else if (auto* ch = dynamic_cast<wxChoice*>(w)) t = ch->GetStringSelection();
  else if (auto* lb = dynamic_cast<wxListBox*>(w)) t = lb->GetStringSelection();
  else if (auto* sp = dynamic_cast<wxSpinButton*>(w)) t = wxString::Format("%d", sp->GetValue());
  else t = w->GetLabel();
  return std::string(t.utf8_str());
}

void CDialogControls::SetDlgItemText(int id, const std::string& text) {
  wxWindow* w = GetDlgItemWx(id);
  if (w == nullptr) return;
  // A choice or list box selects the entry with this text and keeps its selection when there is no
  // such entry. A spin button changes only if the text reads as a whole number.
  const wxString t = wxString::FromUTF8(text);
  if (auto* e = dynamic_cast<wxTextCtrl*>(w)) e->ChangeValue(t);  // no change notice for program-set text
  else if (auto* c = dynamic_cast<wxComboBox*>(w)) c->ChangeValue(t);
  else if (auto* ch = dynamic_cast<wxChoice*>(w)) ch->SetStringSelection(t);
  else if (auto* lb = dynamic_cast<wxListBox*>(w)) lb->SetStringSelection(t);
  else if (auto* sp = dynamic_cast<wxSpinButton*>(w)) {
    long v = 0;
    if (t.ToLong(&v)) sp->SetValue(static_cast<int>(v));
  } else w->SetLabel(t);
}

UINT CDialogControls::IsDlgButtonChecked(int id) const {
  // A missing control gives null, which fails both casts and so answers BST_UNCHECKED.
  wxWindow* w = GetDlgItemWx(id);
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
    if (c->Is3State() && c->Get3StateValue() == wxCHK_UNDETERMINED) return BST_INDETERMINATE;
    return c->GetValue() ? BST_CHECKED : BST_UNCHECKED;
  }
  if (auto* r = dynamic_cast<wxRadioButton*>(w)) return r->GetValue() ? BST_CHECKED : BST_UNCHECKED;
  return BST_UNCHECKED;
}

void CDialogControls::CheckDlgButton(int id, UINT check) {
  wxWindow* w = GetDlgItemWx(id);
  if (auto* c = dynamic_cast<wxCheckBox*>(w)) {
    // On a box with two states BST_INDETERMINATE falls to the else branch and unchecks it.
    if (check == BST_INDETERMINATE && c->Is3State()) c->Set3StateValue(wxCHK_UNDETERMINED);
    else c->SetValue(check == BST_CHECKED);
  } else if (auto* r = dynamic_cast<wxRadioButton*>(w)) {
    // A radio button is released by checking another of its group, so a request to uncheck is
    // ignored. When DDX_Radio writes value 2, its calls for buttons 0 and 1 do nothing and the
    // third moves the mark.
    if (check == BST_CHECKED) r->SetValue(true);
  }
}

int CDialogControls::GetComboSel(int id) const {
  wxWindow* w = GetDlgItemWx(id);
  // The toolkit's wxNOT_FOUND is -1, the value CDialogItems uses for no selection.
  if (auto* c = dynamic_cast<wxComboBox*>(w)) return c->GetSelection();
  if (auto* ch = dynamic_cast<wxChoice*>(w)) return ch->GetSelection();
  if (auto* lb = dynamic_cast<wxListBox*>(w)) return lb->GetSelection();
  return -1;
}

void CDialogControls::SetComboSel(int id, int index) {
  wxWindow* w = GetDlgItemWx(id);
  auto* items = dynamic_cast<wxItemContainer*>(w);
  if (items == nullptr) return;
  // The sign is tested before the cast, which would turn -1 into a large number. With three
  // entries, 0 to 2 are valid, and -1 or 3 clears the selection.
  const bool valid = index >= 0 && static_cast<unsigned>(index) < items->GetCount();
  if (auto* c = dynamic_cast<wxComboBox*>(w)) c->SetSelection(valid ? index : wxNOT_FOUND);
  else if (auto* ch = dynamic_cast<wxChoice*>(w)) ch->SetSelection(valid ? index : wxNOT_FOUND);
  else if (auto* lb = dynamic_cast<wxListBox*>(w)) lb->SetSelection(valid ? index : wxNOT_FOUND);
}

int CDialogControls::FocusedDlgItem() const {
  const wxWindow* focus = wxWindow::FindFocus();
  // Walks from the focused window up through its parents for each declared control and answers the
  // declared id, not the toolkit's. -1 means the focus is on none of them.
  for (const ControlDecl& d : controlDecls_) {
    const wxWindow* w = GetDlgItemWx(d.id);
    // A control made of parts (a combo box's text) has the focus in a part.
    for (const wxWindow* f = focus; w != nullptr && f != nullptr; f = f->GetParent())
      if (f == w) return d.id;
  }
  return -1;
}

void CDialogControls::FocusDlgItem(int id) {
  if (wxWindow* w = GetDlgItemWx(id); w != nullptr) {
    w->SetFocus();
    // With the text selected, typing replaces it at once, which suits an entry that
    // CDataExchange::Fail has just refused.
    if (auto* e = dynamic_cast<wxTextCtrl*>(w)) e->SelectAll();
  }
}

void CDialogControls::EnableDlgItem(int id, bool enable) {
  if (wxWindow* w = GetDlgItemWx(id); w != nullptr) w->Enable(enable);
}

void CDialogControls::SetDlgItemTextColour(int id, std::optional<COLORREF> colour) {
  wxWindow* w = GetDlgItemWx(id);
  if (w == nullptr) return;
  // Setting the colour it already has costs no repaint. An empty `colour` equals a control without
  // a colour of its own.
  if (GetDlgItemTextColour(id) == colour) return;
  w->SetForegroundColour(colour ? wxColour(GetRValue(*colour), GetGValue(*colour), GetBValue(*colour))
                                : wxNullColour);
  w->Refresh();
}

std::optional<COLORREF> CDialogControls::GetDlgItemTextColour(int id) const {
  const wxWindow* w = GetDlgItemWx(id);
  // An inherited or default colour does not count: the answer holds a value only after the control
  // was given its own.
  if (w == nullptr || !w->UseForegroundColour()) return std::nullopt;
  const wxColour c = w->GetForegroundColour();
  return RGB(c.Red(), c.Green(), c.Blue());
}

void CDialogControls::SetDlgItemBold(int id, bool bold) {
  wxWindow* w = GetDlgItemWx(id);
  if (w == nullptr || IsDlgItemBold(id) == bold) return;
  const wxWindow* parent = w->GetParent();
  // Starts from the parent's font and not the control's, so turning bold off brings back the
  // dialog's plain font.
  wxFont font = parent != nullptr ? parent->GetFont() : w->GetFont();
  if (bold) font.SetWeight(wxFONTWEIGHT_BOLD);
  w->SetFont(font);
  // Bold text is wider. The remembered best size is dropped so that the next layout measures the
  // control again.
  w->InvalidateBestSize();
  w->Refresh();
}

bool CDialogControls::IsDlgItemBold(int id) const {
  const wxWindow* w = GetDlgItemWx(id);
  // Weights heavier than bold count as bold too.
  return w != nullptr && w->GetFont().GetWeight() >= wxFONTWEIGHT_BOLD;
}

std::vector<int> CDialogControls::GetTabStopItems() const {
  // Taken from the declarations, in their order, so it works before the controls exist and takes
  // no account of disabled or hidden ones.
  std::vector<int> ids;
  for (const ControlDecl& d : controlDecls_)
    if ((d.style & WS_TABSTOP) != 0) ids.push_back(d.id);
  return ids;
}

bool CDialogControls::IsDlgItemEnabled(int id) const {
  const wxWindow* w = GetDlgItemWx(id);
  // Asks for the control's own state, which stays true while the whole dialog is disabled, for
  // example under a modal box.
  return w != nullptr && w->IsThisEnabled();
}

void CDialogControls::ShowDlgItem(int id, bool show) {
  if (wxWindow* w = GetDlgItemWx(id); w != nullptr) w->Show(show);
}

bool CDialogControls::IsDlgItemVisible(int id) const {
  const wxWindow* w = GetDlgItemWx(id);
  // This too is the control's own flag: it can be true while the dialog itself is not yet shown.
  return w != nullptr && w->IsShown();
}

bool CDialogControls::GetDlgItemClientRect(int id, RECT* rect) const {
  const wxWindow* w = GetDlgItemWx(id);
  if (w == nullptr) return false;
  // Relative to the parent's client area, with right and bottom one past the last pixel: x 10 and
  // width 80 give left 10 and right 90. `rect` is untouched when the control is missing.
  const wxRect r = w->GetRect();
  *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

// The toolkit supports a maximum length for single-line edits only. 0 lifts the limit.
void CDialogControls::LimitDlgItemText(int id, int chars) {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItemWx(id)); edit != nullptr && !edit->IsMultiLine())
    edit->SetMaxLength(static_cast<unsigned long>(chars));
}

void CDialogControls::SetComboItems(int id, const std::vector<std::string>& items) {
  // The declarations are updated too, so entries set before the window exists, or before it is
  // made again, are there when CreateControls runs.
  for (ControlDecl& d : controlDecls_)
    if (d.id == id) d.items = items;
  wxWindow* w = GetDlgItemWx(id);
  wxArrayString texts;
  for (const std::string& t : items) texts.Add(wxString::FromUTF8(t));
  if (auto* c = dynamic_cast<wxComboBox*>(w)) {
    // Replacing the entries can clear the box's text, so it is saved and put back with
    // ChangeValue, which raises no change event. Choices and list boxes get no such treatment and
    // lose their selection.
    const wxString value = c->GetValue();
    c->Set(texts);
    c->ChangeValue(value);
  } else if (auto* ch = dynamic_cast<wxChoice*>(w)) {
    ch->Set(texts);
  } else if (auto* lb = dynamic_cast<wxListBox*>(w)) {
    lb->Set(texts);
  }
}

// ---- CDialog -------------------------------------------------------------------------

CDialog::CDialog(std::string title, CSize size) : title_(std::move(title)), size_(size) {}

CDialog::CDialog(UINT templateId) {
  // AddTemplateControls answers the caption and the size. If it has none, the object can still be
  // constructed, but missingTemplate_ makes CreateDialog and CreateChild answer FALSE.
  if (auto layout = AddTemplateControls(templateId)) {
    title_ = layout->first;
    size_ = layout->second;
    sizeInDialogUnits_ = true;
  } else {
    missingTemplate_ = true;
  }
}
CDialog::CDialog(const tk::resources::DialogTemplate& layout) : title_(layout.caption), size_(layout.cx, layout.cy) {
  AddLayoutControls(layout);
  sizeInDialogUnits_ = true;
}
CDialog::~CDialog() = default;

BOOL CDialog::CreateDialog(CWnd* parent) {
  // One object has at most one window at a time; after DestroyWindow it can be created again.
  if (tk::ui::WxOf(this) != nullptr || missingTemplate_ || !AfxToolkitStarted()) return FALSE;
  wxWindow* owner = parent != nullptr ? tk::ui::WxOf(parent) : nullptr;
  if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = tk::ui::WxOf(AfxGetMainWnd());
  auto* dlg = new wxDialog(owner, wxID_ANY, wxString::FromUTF8(title_), wxDefaultPosition,
                           wxSize(size_.cx, size_.cy));  // destroyed by DestroyWindow
  // A template gives the size of the client area in dialog units, while the other constructor
  // gives the outer size in pixels. The conversion depends on the window's font, so the window
  // must exist first.
  if (sizeInDialogUnits_) dlg->SetClientSize(dlg->ConvertDialogToPixels(wxSize(size_.cx, size_.cy)));
  // Ties the window to this object before CreateControls and the bindings below ask for its
  // events.
  tk::ui::WxAccess::Attach(*this, dlg, 0, WS_POPUP);
  CreateControls(
      dlg, tk::ui::EventsOf(this),
      [this](int id) {
        // Clicks on these two go straight to OnOK and OnCancel, so an overridden OnCommand does
        // not see them; other buttons arrive there as WM_COMMAND.
        if (id == IDOK) OnOK();
        else if (id == IDCANCEL) OnCancel();
        else SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      },
      [this](int id, UINT code) { SendMessage(WM_COMMAND, MAKEWPARAM(id, static_cast<int>(code)), 0); });
  // The event is not skipped, so the toolkit does not destroy the window itself: EndDialog ends
  // the modal loop or hides the dialog.
  tk::ui::EventsOf(this)->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
  // This event comes before the focused control sees the key. A key not taken here must be
  // skipped, or typing would not reach the controls.
  tk::ui::EventsOf(this)->Bind(wxEVT_CHAR_HOOK, [this, dlg](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) OnCancel();
    else if (!PressDefaultButtonOnEnter(*dlg, e)) e.Skip();
  });
  return TRUE;
}

INT_PTR CDialog::DoModal(CWnd* parent) {
  if (!CreateDialog(parent)) return -1;
  // The answer if the modal loop ends without EndDialog having set a result.
  result_ = IDCANCEL;
  auto* dlg = static_cast<wxDialog*>(tk::ui::WxOf(this));
  // Runs before the dialog shows, so the controls are filled when it appears. FALSE from
  // OnInitDialog leaves the position as it is.
  if (OnInitDialog()) dlg->CentreOnParent();
  dlg->ShowModal();
  // The controls are gone after this, so a caller reads the member variables, which OnOK has
  // filled through UpdateData.
  DestroyWindow();
  return result_;
}

BOOL CDialog::CreateModeless(CWnd* parent) {
  if (!CreateDialog(parent)) return FALSE;
  // The return value is not used here, so a modeless dialog is not centred. EndDialog later only
  // hides it; destroying the window is left to its user.
  OnInitDialog();
  tk::ui::WxOf(this)->Show();
  return TRUE;
}

BOOL CDialog::CreateChild(CWnd* parent) {
  wxWindow* owner = tk::ui::WxOf(parent);
  // Unlike CreateDialog, this has no main window to fall back on: a child needs an owner that has
  // a window.
  if (tk::ui::WxOf(this) != nullptr || missingTemplate_ || owner == nullptr) return FALSE;
  auto* panel = new wxPanel(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);  // owned by `owner`
  // Hidden while it is sized and filled; the user of the child shows it.
  panel->Hide();
  panel->SetSize(sizeInDialogUnits_ ? panel->ConvertDialogToPixels(wxSize(size_.cx, size_.cy))
                                    : wxSize(size_.cx, size_.cy));
  tk::ui::WxAccess::Attach(*this, panel, 0, WS_CHILD);
  // IDOK and IDCANCEL get no shortcut here and reach OnCommand as messages. OnOK still stores the
  // data, but EndDialog finds no wxDialog behind a panel and merely records the result.
  auto command = [this](int id, UINT code) { SendMessage(WM_COMMAND, MAKEWPARAM(id, static_cast<int>(code)), 0); };
  CreateControls(panel, tk::ui::EventsOf(this), [command](int id) { command(id, BN_CLICKED); }, command);
  OnInitDialog();
  return TRUE;
}

void CDialog::EndDialog(int result) {
  result_ = result;
  auto* dlg = dynamic_cast<wxDialog*>(tk::ui::WxOf(this));
  if (dlg == nullptr) return;
  if (dlg->IsModal()) dlg->EndModal(result);
  else dlg->Hide();
}

BOOL CDialog::OnInitDialog() {
  // Fills the controls from the variables. An override that does not call this version must run
  // the exchange itself.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When the exchange fails the dialog stays open, with the focus on the refused control.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The high word tells a click from other notifications: an EN_CHANGE from a control numbered
  // IDOK must not close the dialog.
  if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 1) {  // a button, or an accelerator
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return CWnd::OnCommand(wParam, lParam);
}

BOOL CDialog::UpdateData(BOOL save) {
  return RunDataExchange(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

// ---- property sheets -------------------------------------------------------------------

void CPropertyPage::CreatePage(wxWindow* book) {
  auto* panel = new wxPanel(book, wxID_ANY);  // owned by the notebook
  // A page's commands go to the page, not to the sheet. OnInitDialog is not run here but waits for
  // CPropertySheet::Activate.
  tk::ui::WxAccess::Attach(*this, panel, 0, WS_CHILD);
  CreateControls(
      panel, tk::ui::EventsOf(this), [this](int id) { SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); },
      [this](int id, UINT code) { SendMessage(WM_COMMAND, MAKEWPARAM(id, static_cast<int>(code)), 0); });
}

BOOL CPropertyPage::UpdateData(BOOL save) {
  return RunDataExchange(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

void CPropertyPage::SetModified(BOOL changed) {
  modified_ = changed;
  // A page can be marked before it belongs to a sheet; sheet_ is null then.
  if (sheet_ != nullptr) sheet_->PageModified();
}

namespace {
// A button of the sheet: the toolkit's own button, reachable as a window.
class CSheetButton : public CWnd {
 protected:
  unsigned EventsWanted() const override { return kFocus; }
};
}  // namespace

CPropertySheet::~CPropertySheet() {
  // The sheet does not own its pages. They must live as long as the sheet, because this loop
  // writes to them; afterwards a page no longer refers to it.
  for (CPropertyPage* p : pages_) p->sheet_ = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page == nullptr) return;
  page->sheet_ = this;
  pages_.push_back(page);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

BOOL CPropertySheet::Activate(int index) {
  CPropertyPage* page = GetPage(index);
  if (page == nullptr) return FALSE;
  // Runs OnInitDialog once per opening of the sheet, while OnSetActive runs at each activation. A
  // page the user has not visited stays uninitialised, and Apply and EndSheet pass it over.
  if (!page->initialized_) {
    page->initialized_ = true;
    page->OnInitDialog();
  }
  active_ = index;
  return page->OnSetActive();
}

BOOL CPropertySheet::SetActivePage(int index) {
  if (GetPage(index) == nullptr) return FALSE;
  if (book_ == nullptr) {
    active_ = index;  // shown first when the sheet opens
    return TRUE;
  }
  // The page being left can refuse, and then the sheet stays where it is.
  if (CPropertyPage* cur = GetPage(active_); cur != nullptr && index != active_ && !cur->OnKillActive()) return FALSE;
  // SetSelection raises the notebook's page events. The flag silences the handlers bound in
  // DoModal, which would otherwise ask OnKillActive and run Activate a second time.
  switching_ = true;
  book_->SetSelection(static_cast<size_t>(index));
  switching_ = false;
  return Activate(index);
}

void CPropertySheet::PageModified() {
  // The button exists only while the sheet is open; DoModal calls this again once it has made it.
  if (apply_ == nullptr) return;
  bool any = false;
  for (CPropertyPage* p : pages_) any = any || p->IsModified();
  apply_->Enable(any);
}

BOOL CPropertySheet::Apply() {
  // The visible page is asked first, before any page applies. After that a refusal stops the loop,
  // but pages earlier in the order have already applied.
  if (CPropertyPage* cur = GetPage(active_); cur != nullptr && !cur->OnKillActive()) return FALSE;
  for (CPropertyPage* p : pages_)
    if (p->initialized_ && !p->OnApply()) return FALSE;
  // The modified marks are not cleared here: the button follows whatever state the pages' OnApply
  // left.
  PageModified();
  return TRUE;
}

INT_PTR CPropertySheet::DoModal(CWnd* parent) {
  if (tk::ui::WxOf(this) != nullptr || pages_.empty()) return -1;
  wxWindow* owner = parent != nullptr ? tk::ui::WxOf(parent) : nullptr;
  if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = tk::ui::WxOf(AfxGetMainWnd());
  auto* dlg = new wxDialog(owner, wxID_ANY, wxString::FromUTF8(title_), wxDefaultPosition, wxDefaultSize,
                           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);  // destroyed by DestroyWindow
  tk::ui::WxAccess::Attach(*this, dlg, 0, WS_POPUP);
  dlg->SetEscapeId(IDCANCEL);             // Escape cancels, as the Cancel button
  book_ = new wxNotebook(dlg, wxID_ANY);  // owned by the dialog
  // The pages' controls are all built up front, though their OnInitDialog waits for the first
  // activation.
  for (CPropertyPage* p : pages_) {
    p->CreatePage(book_);
    book_->AddPage(tk::ui::WxOf(p), wxString::FromUTF8(p->GetCaption()));
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);  // owned by the dialog's sizer
  buttons->AddStretchSpacer();
  const auto addButton = [&](int id, const wxString& label) {
    auto* b = new wxButton(dlg, id, label);  // owned by the dialog
    buttons->Add(b, 0, wxALL, 4);
    // The toolkit's button belongs to the dialog and its CWnd to buttons_, through which
    // GetDlgItem hands it to a derived sheet.
    auto button = tk::ui::MakeWnd<CSheetButton>();
    tk::ui::WxAccess::Attach(*button, b, static_cast<UINT>(id), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    buttons_.push_back(std::move(button));
    return b;
  };
  addButton(IDOK, "OK")->SetDefault();  // Enter in a page presses OK
  addButton(IDCANCEL, "Abbrechen");
  apply_ = addButton(ID_APPLY_NOW, wxString::FromUTF8("Übernehmen"));
  if (helpButton_) addButton(IDHELP, "Hilfe");
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(book_, 1, wxEXPAND | wxALL, 6);
  top->Add(buttons, 0, wxEXPAND);
  dlg->SetSizerAndFit(top);
  // Replaces the minimum that SetSizerAndFit took from the contents.
  dlg->SetMinSize(wxSize(360, 280));

  result_ = IDCANCEL;
  book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, [this](wxBookCtrlEvent& e) {
    CPropertyPage* cur = GetPage(active_);
    // The veto keeps the notebook on the page that refuses to be left.
    if (!switching_ && cur != nullptr && !cur->OnKillActive()) e.Veto();
  });
  book_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& e) {
    if (!switching_) Activate(e.GetSelection());
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    if (!OnCommand(MAKEWPARAM(tk::ui::FromWxId(e.GetId()), BN_CLICKED), 0)) e.Skip();
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndSheet(IDCANCEL); });
  tk::ui::EventsOf(this)->Bind(wxEVT_CHAR_HOOK, [dlg](wxKeyEvent& e) {
    if (!PressDefaultButtonOnEnter(*dlg, e)) e.Skip();
  });

  // Opens on the page chosen by SetActivePage or, since active_ is kept on closing, on the one
  // last active. An index out of range falls back to the first page.
  const int first = active_ >= 0 && active_ < GetPageCount() ? active_ : 0;
  // The notebook's events are silenced and Activate is called directly, so the first page is
  // initialised exactly once whether or not the selection changes.
  switching_ = true;
  book_->SetSelection(static_cast<size_t>(first));
  switching_ = false;
  Activate(first);
  PageModified();
  dlg->Layout();
  dlg->CentreOnParent();
  // Laid out, not yet shown: a derived sheet arranges its buttons.
  const HWND self = m_hWnd;
  ReceiveMessage(WM_SHOWWINDOW, TRUE, 0);
  // The handler of WM_SHOWWINDOW may have destroyed the window. The handle saved before the call
  // then finds nothing, and the modal loop is skipped.
  if (tk::ui::LookupWindowHandle(self) != nullptr) {
    // What the sheet arranged stays: the sizer no longer places the buttons,
    // which keep their distance from the bottom edge.
    const int rowHeight = buttons->GetSize().y;
    std::vector<wxWindow*> placed;
    for (const auto& b : buttons_)
      if (wxWindow* w = tk::ui::WxOf(*b); w != nullptr && buttons->Detach(w)) placed.push_back(w);
    buttons->Clear();
    // An empty row as high as the old one keeps the notebook from growing over the buttons.
    buttons->Add(0, rowHeight);
    dlg->Bind(wxEVT_SIZE, [dlg, placed, height = dlg->GetClientSize().y](wxSizeEvent& e) mutable {
      const int now = dlg->GetClientSize().y;
      // Moves by the change since the last event: from a height of 400 to 450 the buttons go down
      // by 50, and `height` becomes 450 for the next step. Horizontal positions stay.
      for (wxWindow* w : placed) w->Move(w->GetPosition().x, w->GetPosition().y + now - height);
      height = now;
      e.Skip();
    });
    dlg->ShowModal();
  }
  // Cleared before the window goes, because SetActivePage, PageModified and GetTabControlRect take
  // null to mean that the sheet is closed.
  book_ = nullptr;
  apply_ = nullptr;
  buttons_.clear();
  // The next opening makes new controls, so OnInitDialog has to run again to fill them.
  for (CPropertyPage* p : pages_) p->initialized_ = false;
  DestroyWindow();
  return result_;
}

void CPropertySheet::EndSheet(int result) {
  auto* dlg = dynamic_cast<wxDialog*>(tk::ui::WxOf(this));
  if (dlg == nullptr || !dlg->IsModal()) return;
  // Told before the modal loop ends, while the pages' windows still exist.
  if (result == IDCANCEL)
    for (CPropertyPage* p : pages_)
      if (p->initialized_) p->OnCancel();
  result_ = result;
  dlg->EndModal(result);
}

CRect CPropertySheet::GetTabControlRect() const {
  // Empty while the sheet is closed; otherwise in the dialog's client coordinates.
  if (book_ == nullptr) return CRect();
  const wxRect r = book_->GetRect();
  return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

CWnd* CPropertySheet::GetDlgItem(int id) const {
  for (const auto& b : buttons_)
    if (b->m_hWnd != 0 && static_cast<int>(b->GetDlgCtrlID()) == id) return b.get();
  return nullptr;
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // A handler found by OnCmdMsg replaces the default action completely: one for IDOK has to apply
  // and end the sheet itself. IDHELP has no default action below.
  if ((id == IDOK || id == IDCANCEL || id == ID_APPLY_NOW || id == IDHELP) &&
      OnCmdMsg(id, Query::execute, nullptr))
    return TRUE;
  switch (id) {
    case IDOK:
      if (Apply()) EndSheet(IDOK);
      return TRUE;
    case IDCANCEL: EndSheet(IDCANCEL); return TRUE;
    case ID_APPLY_NOW: Apply(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);
  }
}

int AfxMessageBox(const std::string& text, UINT type) { return AfxMessageBox(text, type, std::string()); }

int AfxMessageBox(const std::string& text, UINT type, const std::string& caption) {
  long style = 0;
  // The low four bits choose the buttons and the next four the icon: MB_YESNO | MB_ICONQUESTION is
  // 0x24, which splits into 4 and 0x20. A button set not listed shows just OK.
  switch (type & 0xF) {
    case MB_OKCANCEL: style = wxOK | wxCANCEL; break;
    case MB_YESNOCANCEL: style = wxYES_NO | wxCANCEL; break;
    case MB_YESNO: style = wxYES_NO; break;
    default: style = wxOK; break;
  }
  switch (type & 0xF0) {
    case MB_ICONERROR: style |= wxICON_ERROR; break;
    case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
    case MB_ICONWARNING: style |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: style |= wxICON_INFORMATION; break;
    default: break;
  }
  // The box belongs to the window the user works in (a dialog that has the
  // focus), else to the main window.
  wxWindow* owner = wxWindow::FindFocus() != nullptr ? wxGetTopLevelParent(wxWindow::FindFocus()) : nullptr;
  if (owner == nullptr && AfxGetMainWnd() != nullptr) owner = tk::ui::WxOf(AfxGetMainWnd());
  const wxString title = !caption.empty()     ? wxString::FromUTF8(caption)
                         : wxTheApp != nullptr ? wxTheApp->GetAppDisplayName()
                                               : wxString("tkeditor");
  wxMessageDialog box(owner, wxString::FromUTF8(text), title, style | wxCENTRE);
  // The buttons speak the program's language when its resources name them.
  const auto label = [](UINT id, const char* fallback) {
    return wxMessageDialog::ButtonLabel(
        wxString::FromUTF8(tk::resources::AppResources().LoadString(id).value_or(fallback)));
  };
  // This one string decides for the set: without it the toolkit's own labels stay, and with it any
  // other missing string takes its English fallback.
  if (tk::resources::AppResources().LoadString(kMessageBoxYes)) {
    // Each button set has its own setter. The three-button case is tested first because such a
    // style would also match the two tests after it.
    if ((style & wxYES_NO) != 0 && (style & wxCANCEL) != 0)
      box.SetYesNoCancelLabels(label(kMessageBoxYes, "&Yes"), label(kMessageBoxNo, "&No"),
                               label(kMessageBoxCancel, "Cancel"));
    else if ((style & wxYES_NO) != 0)
      box.SetYesNoLabels(label(kMessageBoxYes, "&Yes"), label(kMessageBoxNo, "&No"));
    else if ((style & wxCANCEL) != 0)
      box.SetOKCancelLabels(label(kMessageBoxOk, "OK"), label(kMessageBoxCancel, "Cancel"));
    else
      box.SetOKLabel(label(kMessageBoxOk, "OK"));
  }
  // Translates the toolkit's answers back to the Windows ids callers compare with.
  switch (box.ShowModal()) {
    case wxID_YES:
      return IDYES;
    case wxID_NO:
      return IDNO;
    case wxID_CANCEL:
      return IDCANCEL;
    default: return IDOK;
  }
}
