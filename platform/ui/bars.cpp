/*
 * Wraps toolkit widgets as the message-driven bars of a frame window: dockable bars, a toolbar
 * with embedded combo boxes, and a status bar whose panes can be coloured, drawn, clicked and
 * given tips. Widgets belong to their toolkit parents, so the methods reach them through the
 * attached window and do little or nothing once it has gone. Events travel outward as WM_COMMAND,
 * WM_NOTIFY or posted pane notifications. Command states travel inward through small CCmdUI
 * adapters that compare before they set, which keeps idle updates from repainting. The status bar
 * holds its panes' state itself and lays child windows over those fields the toolkit cannot paint
 * as wanted.
 */
#include "platform/ui/bars.h"

#include <cairo.h>
#include <wx/aui/aui.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/graphics.h>
#include <wx/odcombo.h>
#include <wx/rawbmp.h>
#include <wx/statusbr.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/resources/language_resources.h"
#include "platform/ui/control_host.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/plain_window.h"
#include "platform/ui/wx_access.h"

namespace {

// A 16 x 16 tool image painted through the drawing layer.
wxBitmap toolImage(const std::function<void(CDC*)>& paint) {
  // The picture is painted on a cairo surface and then copied pixel by pixel into a wxImage,
  // because the two store transparency differently.
  constexpr int kSize = 16;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  {
    cairo_t* cr = cairo_create(s);
    if (paint) {
      // The drawing context ends with this block, before the cairo context it draws on is
      // destroyed.
      CCairoDC dc(cr, DeviceInfo{96, 96, kSize, kSize, DT_RASDISPLAY, false});
      paint(&dc);
    } else {
      // Without a painter the tool gets a plain square: 12 pixels with a margin of 2 on each side
      // fill the 16.
      cairo_set_source_rgb(cr, 0.55, 0.55, 0.6);
      cairo_rectangle(cr, 2, 2, 12, 12);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
  }
  // Cairo must finish pending drawing before its pixels are read directly.
  cairo_surface_flush(s);
  wxImage img(kSize, kSize);
  img.InitAlpha();
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      std::uint32_t px;
      // A pixel is one 32-bit word in the machine's byte order with alpha on top, so it is taken
      // apart by shifts. Rows are found by the stride, which cairo chooses.
      std::memcpy(&px, data + y * stride + x * 4, 4);
      const unsigned a = px >> 24;
      // Cairo stores colours multiplied by alpha and wxImage wants them plain, so the
      // multiplication is undone: alpha 128 with a stored 64 gives 64 * 255 / 128 = 127. Alpha 0
      // would divide by zero and gives black; the cap keeps the result within a byte.
      auto un = [a](unsigned c) { return static_cast<unsigned char>(a == 0 ? 0 : std::min(255u, c * 255 / a)); };
      img.SetRGB(x, y, un((px >> 16) & 0xFF), un((px >> 8) & 0xFF), un(px & 0xFF));
      img.SetAlpha(x, y, static_cast<unsigned char>(a));
    }
  }
  cairo_surface_destroy(s);
  return wxBitmap(img);
}

// The tools' states come from the frame's command updates (CToolCmdUI), which
// run when something they depend on changed. The toolkit's bar would also ask
// each tool's state by an update event on every idle pass, which nothing here
// answers.
class TkToolBar : public wxAuiToolBar {
 public:
  using wxAuiToolBar::wxAuiToolBar;
  void UpdateWindowUI(long flags) override { wxControl::UpdateWindowUI(flags); }
};

// Carries a command's state to its tool. Each setter touches the tool when its state differs and
// notes that in `changed`, so that the toolbar repaints once after going through its tools, or not
// at all.
class CToolCmdUI : public CCmdUI {
 public:
  CToolCmdUI(wxAuiToolBar* tb, UINT id) : tb_(tb) { m_nID = id; }
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    if (tb_->GetToolEnabled(static_cast<int>(m_nID)) != (on != FALSE)) {
      tb_->EnableTool(static_cast<int>(m_nID), on != FALSE);
      changed = true;
    }
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    // Only a check or radio tool keeps a toggled state; asking any other
    // to change would find it unchanged at every update.
    const wxAuiToolBarItem* item = tb_->FindTool(static_cast<int>(m_nID));
    if (item == nullptr || (item->GetKind() != wxITEM_CHECK && item->GetKind() != wxITEM_RADIO)) return;
    if (tb_->GetToolToggled(static_cast<int>(m_nID)) != (check != 0)) {
      tb_->ToggleTool(static_cast<int>(m_nID), check != 0);
      changed = true;
    }
  }
  bool changed = false;

 private:
  wxAuiToolBar* tb_;
};

}  // namespace

// ---- CControlBar ------------------------------------------------------------------

CControlBar::~CControlBar() {
  // A bar deleted before its frame must leave the frame's list, or the frame would keep a pointer
  // to a dead object.
  if (CFrameWnd* frame = GetDockingFrame(); frame != nullptr) frame->RemoveBar(this);
}

// The frame is kept as a handle and looked up at each use. Once the frame has gone the lookup
// gives null, where a stored pointer would dangle.
CFrameWnd* CControlBar::GetDockingFrame() const { return dynamic_cast<CFrameWnd*>(CWnd::FromHandle(frame_)); }

LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The base handles the message first, so the bar's own destroy handling runs while it still
  // belongs to the frame.
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // A bar that goes before its frame leaves the frame's docking; while the
  // frame itself goes, its handle is dead already and the toolkit takes the
  // panes down with it.
  if (message == WM_DESTROY)
    if (CFrameWnd* frame = GetDockingFrame(); frame != nullptr) frame->RemoveBar(this);
  return result;
}

// The docking manager knows panes by name. The name comes from the control id, so id 200 gives
// "bar200"; bars of one frame need different ids, and the id must be attached before the name is
// asked for.
std::string CControlBar::PaneName() const { return "bar" + std::to_string(GetDlgCtrlID()); }

// The frame handle is set before the window is attached, so that GetDockingFrame works from then
// on. The frame is told last, when the bar has its window.
void CControlBar::AttachBar(CFrameWnd* frame, wxWindow* window, UINT id, bool toolbar) {
  frame_ = frame->m_hWnd;
  isToolBar_ = toolbar;
  tk::ui::WxAccess::Attach(*this, window, id, WS_CHILD | WS_VISIBLE);
  frame->AddBar(this);
}

// Makes an empty bar docked at the left, at least 40 x 40 pixels. FALSE when the bar already has a
// window or the frame has none.
BOOL CControlBar::Create(CFrameWnd* frame, const std::string& caption, UINT id, CSize size) {
  if (tk::ui::WxOf(this) != nullptr || frame == nullptr || tk::ui::WxOf(frame) == nullptr) return FALSE;
  auto* w =
      new tk::ui::PlainWindow(tk::ui::WxOf(frame), wxID_ANY, wxDefaultPosition, wxSize(size.cx, size.cy),
                              wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE);  // owned by the frame
  // Tells the toolkit not to erase the background: the paint handler has to cover the whole area.
  w->SetBackgroundStyle(wxBG_STYLE_PAINT);
  AttachBar(frame, w, id, false);
  tk::ui::WxAccess::Aui(frame)->AddPane(w, wxAuiPaneInfo()
                               .Name(PaneName())
                               .Caption(wxString::FromUTF8(caption))
                               .BestSize(size.cx, size.cy)
                               .MinSize(40, 40)
                               .Left());
  // The docking manager shows a new or changed pane only after Update.
  tk::ui::WxAccess::Aui(frame)->Update();
  return TRUE;
}

// ---- COleControlBar ---------------------------------------------------------------

COleControlBar::COleControlBar() = default;
COleControlBar::~COleControlBar() = default;

// The container is made at first use, so a bar that hosts nothing carries none.
CControlContainer& COleControlBar::Controls() {
  if (!controls_) controls_ = std::make_unique<CControlContainer>(this);
  return *controls_;
}

// True by the bar's own flag, or once the container holds at least one control. A container that
// was made but is still empty does not count.
bool COleControlBar::IsControlContainer() const {
  return hostsControls_ || (controls_ && !controls_->GetControlIds().empty());
}

// For a bar that hosts controls, pointer moves skip the base's pre-translation. FALSE lets the
// message go on to its normal dispatch.
BOOL COleControlBar::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_MOUSEMOVE && IsControlContainer()) return FALSE;
  return CControlBar::PreTranslateMessage(msg);
}

// ---- CComboBox ----------------------------------------------------------------------

// ---- CComboEdit

void CComboEdit::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  // Tab is withheld from the edit field here and again in OnChar, because the key and its
  // character arrive as separate messages; stopping one would let the other through.
  if (vk != VK_TAB) Default();
}

void CComboEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
  if (ch != '\t') Default();
}

// ---- CComboBox

CComboBox::~CComboBox() = default;

// The stored toolkit pointers are handed out only while the box has its window. Afterwards they
// would point at a destroyed widget, so callers get null and must test for it.
wxItemContainer* CComboBox::Items() const { return tk::ui::WxOf(this) != nullptr ? items_ : nullptr; }
wxTextEntry* CComboBox::Entry() const { return tk::ui::WxOf(this) != nullptr ? entry_ : nullptr; }

// The part that has the keyboard focus: the edit field when it exists and is focused, otherwise
// the box itself.
CWnd* CComboBox::FocusedPart() {
  return edit_ && edit_->m_hWnd != 0 && edit_->IsFocused() ? static_cast<CWnd*>(edit_.get()) : this;
}

CWnd* CComboBox::GetEditField() const { return edit_ && edit_->m_hWnd != 0 ? edit_.get() : nullptr; }

// CBS_DROPDOWNLIST shares its bits with CBS_SIMPLE and CBS_DROPDOWN, so the whole mask is
// compared; a plain bit test would also make an ordinary drop-down read-only. The rectangle gives
// position and width, and the toolkit chooses the height.
BOOL CComboBox::Create(CWnd* parent, const CRect& rect, DWORD style, UINT id) {
  if (tk::ui::WxOf(this) != nullptr || parent == nullptr || tk::ui::WxOf(parent) == nullptr) return FALSE;
  // CBS_DROPDOWNLIST: the list only; CBS_SORT: sorted entries.
  long wxStyle = (style & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST ? wxCB_READONLY : wxTE_PROCESS_ENTER;
  if (style & CBS_SORT) wxStyle |= wxCB_SORT;
  auto* c = new wxComboBox(tk::ui::WxOf(parent), wxID_ANY, wxEmptyString, wxPoint(rect.left, rect.top),
                           wxSize(rect.Width(), -1), 0, nullptr, wxStyle);  // owned by its parent
  // One widget serves as control, list and text entry. There is no separate edit field, so focus
  // is watched on the box itself.
  AttachCombo(c, c, c, nullptr, id, parent);
  return TRUE;
}

// Ties the object to a finished widget, and is shared by Create and CToolBar::AddComboBox. `field`
// is the edit field when it is a window of its own, otherwise null. The widget's events are turned
// into CBN_ codes for `owner`.
void CComboBox::AttachCombo(wxControl* combo, wxItemContainer* items, wxTextEntry* entry, wxTextCtrl* field,
                            UINT id, CWnd* owner) {
  // Kept as a handle; 0 means that nobody is notified.
  owner_ = owner != nullptr ? owner->m_hWnd : 0;
  items_ = items;
  entry_ = entry;
  // The field stands first, so that the box finds it when it is made.
  if (field != nullptr) {
    edit_ = tk::ui::MakeWnd<CComboEdit>();
    tk::ui::WxAccess::Attach(*edit_, field, 1001, WS_CHILD | WS_VISIBLE);
    // With a separate field, the field is what loses the focus, so CBN_KILLFOCUS comes from it.
    // The box's own handler further down is bound only when there is no field, so a loss is told
    // once.
    tk::ui::EventsOf(*edit_)->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      Notify(CBN_KILLFOCUS);
      // Skip passes the event on; without it the toolkit would miss its own focus handling.
      e.Skip();
    });
  }
  tk::ui::WxAccess::Attach(*this, combo, id, WS_CHILD | WS_VISIBLE);
  tk::ui::EventsOf(this)->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Notify(CBN_SELCHANGE); });
  tk::ui::EventsOf(this)->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    // The field's own event climbs to the box as well: told once.
    if (e.GetEventObject() == tk::ui::WxOf(this)) Notify(CBN_EDITCHANGE);
  });
  if (field == nullptr)
    tk::ui::EventsOf(this)->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      Notify(CBN_KILLFOCUS);
      e.Skip();
    });
}

// The low word of wParam carries the box's id, the high word the code, and lParam the box's
// handle.
void CComboBox::Notify(UINT code) {
  if (owner_ != 0) ::SendMessage(owner_, WM_COMMAND, MAKEWPARAM(static_cast<int>(GetDlgCtrlID()), static_cast<int>(code)), m_hWnd);
}

// The answer is where the entry landed, which in a sorted box need not be the end.
int CComboBox::AddString(const std::string& text) {
  return Items() != nullptr ? Items()->Append(wxString::FromUTF8(text)) : CB_ERR;
}
// Answers 0 without a window. The searches and GetLBText rely on this: they use Items() without a
// null test because no index passes their range checks then.
int CComboBox::GetCount() const { return Items() != nullptr ? static_cast<int>(Items()->GetCount()) : 0; }
int CComboBox::GetCurSel() const { return Items() != nullptr ? Items()->GetSelection() : CB_ERR; }
// An index out of range, such as -1, clears the selection and still answers CB_ERR.
int CComboBox::SetCurSel(int index) {
  if (Items() == nullptr) return CB_ERR;
  if (index < 0 || index >= GetCount()) {
    Items()->SetSelection(wxNOT_FOUND);
    return CB_ERR;
  }
  Items()->SetSelection(index);
  return index;
}
// Searches in a circle from the entry after `after` and ignores case. With 4 entries and after = 2
// the order is 3, 0, 1, 2, so the starting entry comes last; after = -1 starts at the top.
int CComboBox::FindStringExact(int after, const std::string& text) const {
  const wxString t = wxString::FromUTF8(text);
  const int n = GetCount();
  for (int k = 1; k <= n; ++k) {
    const int i = (after + k) % n;
    if (i >= 0 && Items()->GetString(static_cast<unsigned>(i)).IsSameAs(t, false)) return i;
  }
  return CB_ERR;
}
// Walks the same circle as FindStringExact but matches beginnings, and selects the first hit. Both
// sides are lowered, so case does not count. An empty prefix matches the first entry looked at.
int CComboBox::SelectString(int after, const std::string& prefix) {
  const wxString p = wxString::FromUTF8(prefix).Lower();
  const int n = GetCount();
  for (int k = 1; k <= n; ++k) {
    const int i = (after + k) % n;
    if (i >= 0 && Items()->GetString(static_cast<unsigned>(i)).Lower().StartsWith(p)) return SetCurSel(i);
  }
  return CB_ERR;
}
std::string CComboBox::GetLBText(int index) const {
  if (index < 0 || index >= GetCount()) return {};
  return std::string(Items()->GetString(static_cast<unsigned>(index)).utf8_str());
}
void CComboBox::ResetContent() {
  if (Items() != nullptr) Items()->Clear();
}
// A negative limit becomes 0, which the toolkit takes as no limit. The separate edit field is
// preferred when there is one, since it holds the typed text.
void CComboBox::LimitText(int chars) {
  const unsigned long limit = chars < 0 ? 0 : static_cast<unsigned long>(chars);
  if (auto* field = edit_ && edit_->m_hWnd != 0 ? dynamic_cast<wxTextCtrl*>(tk::ui::WxOf(*edit_)) : nullptr)
    field->SetMaxLength(limit);
  else if (Entry() != nullptr)
    Entry()->SetMaxLength(limit);
}
void CComboBox::SetEditSel(int start, int end) {
  if (Entry() != nullptr) Entry()->SetSelection(start, end < 0 ? -1 : end);
}
void CComboBox::SetText(const std::string& text) {
  // ChangeValue, unlike SetValue, raises no text event, so text set by the program is not reported
  // to the owner as CBN_EDITCHANGE.
  if (Entry() != nullptr) Entry()->ChangeValue(wxString::FromUTF8(text));
}
std::string CComboBox::GetText() const {
  return Entry() != nullptr ? std::string(Entry()->GetValue().utf8_str()) : std::string();
}

// The message interface of the box: messages are mapped to the methods above, and the per-entry
// data, which those methods do not handle, is kept in itemData_ beside the toolkit's list.
LRESULT CComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A function rather than a value, because lParam is a string in some messages only. Reading it
  // up front would treat item data or a buffer as text.
  const auto text = [lParam] {
    return std::string(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
  };
  switch (message) {
    case CB_ADDSTRING: {
      const int index = AddString(text());
      // The data slot goes in at the entry's own place, so that later entries keep theirs. With
      // entries A and C holding 5 and 7, a sorted B lands at index 1 and the data becomes 5, 0, 7.
      // The cap keeps the insertion inside the vector when it is shorter than the list.
      if (index >= 0)
        itemData_.insert(
            itemData_.begin() + std::min<std::size_t>(static_cast<std::size_t>(index), itemData_.size()), 0);
      return index;
    }
    case CB_SETITEMDATA:
      // wParam is unsigned, so an index of -1 arrives as a huge number and is refused here too.
      if (wParam >= itemData_.size()) return CB_ERR;
      itemData_[wParam] = lParam;
      return 0;
    case CB_GETITEMDATA:
      return wParam < itemData_.size() ? itemData_[wParam] : CB_ERR;
    case CB_GETCOUNT:
      return GetCount();
    case CB_GETCURSEL:
      return GetCurSel();
    case CB_SETCURSEL:
      return SetCurSel(static_cast<int>(wParam));
    case CB_SELECTSTRING:
      return SelectString(static_cast<int>(wParam), text());
    case CB_RESETCONTENT:
      ResetContent();
      itemData_.clear();
      return 0;
    case CB_LIMITTEXT:
      LimitText(static_cast<int>(wParam));
      return TRUE;
    case CB_SETEDITSEL:
      // Each half is read as a signed 16-bit number, so 0xFFFF means -1 and not 65535. An lParam
      // of -1 thus gives -1 for both ends, which the toolkit takes as the whole text.
      SetEditSel(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam))));
      return TRUE;
    case CB_GETITEMHEIGHT:
      return tk::ui::WxOf(this) != nullptr ? tk::ui::WxOf(this)->GetCharHeight() + 4 : CB_ERR;
    case CB_SETDROPPEDWIDTH:
      droppedWidth_ = static_cast<int>(wParam);
      return droppedWidth_;
    case WM_GETTEXTLENGTH:
      // Counts the bytes of the UTF-8 text, not its characters: "é" counts as 2.
      return static_cast<LRESULT>(GetText().size());
    case WM_GETTEXT:
      return CopyWindowTextOut(GetText(), wParam, lParam);
    case WM_SETTEXT:
      SetText(text());
      return TRUE;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

// ---- CToolBar -------------------------------------------------------------------------

wxAuiToolBar* CToolBar::tb() const { return static_cast<wxAuiToolBar*>(tk::ui::WxOf(this)); }

// Makes the toolbar docked at the top; the size argument is ignored because Realize measures the
// bar from its tools.
BOOL CToolBar::Create(CFrameWnd* frame, const std::string& caption, UINT id, CSize) {
  if (tk::ui::WxOf(this) != nullptr || frame == nullptr || tk::ui::WxOf(frame) == nullptr) return FALSE;
  frame->EnableDocking();
  auto* t = new TkToolBar(tk::ui::WxOf(frame), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT);  // owned by the frame
  tk::ui::WxAccess::AttachBar(*this, frame, t, id, true);
  tk::ui::EventsOf(this)->Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, [this](wxAuiToolBarEvent& e) {
    // Only a click on the arrow part asks for the menu. A click on the button itself is passed on
    // and stays an ordinary command.
    if (!e.IsDropDownClicked()) {
      e.Skip();
      return;
    }
    // The notification lives on the stack and is good only while the frame handles it, so a
    // handler must not keep its address.
    NMTOOLBAR nm;
    nm.hdr = NMHDR{m_hWnd, GetDlgCtrlID(), TBN_DROPDOWN};
    nm.iItem = e.GetId();
    const wxRect r = tb()->GetToolRect(e.GetId());
    // The button's rectangle is given in screen coordinates, so the frame can place a menu without
    // knowing where the bar is docked.
    const wxPoint s = tb()->ClientToScreen(r.GetPosition());
    nm.rcButton = RECT{s.x, s.y, s.x + r.width, s.y + r.height};
    if (CFrameWnd* frame = GetDockingFrame(); frame != nullptr) frame->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&nm));
  });
  // The prompt of the button under the pointer in the frame's message pane.
  auto prompt = [this](UINT id) {
    // The pointer sends many moves over one button; the frame hears only of a change.
    if (id == hover_) return;
    hover_ = id;
    // Id 0, which means no button under the pointer, brings back the idle message.
    if (CFrameWnd* f = GetDockingFrame(); f != nullptr) f->SendMessage(WM_SETMESSAGESTRING, id != 0 ? id : AFX_IDS_IDLEMESSAGE, 0);
  };
  tk::ui::EventsOf(this)->Bind(wxEVT_MOTION, [this, prompt](wxMouseEvent& e) {
    // The event goes on to the toolkit, whose own hover highlighting needs it.
    e.Skip();
    prompt(ButtonFromPoint(CPoint(e.GetX(), e.GetY())));
  });
  tk::ui::EventsOf(this)->Bind(wxEVT_LEAVE_WINDOW, [prompt](wxMouseEvent& e) {
    e.Skip();
    prompt(0);
  });
  // The pane is added without laying the frame out. Realize does that, so it is to be called once
  // the tools have been added.
  tk::ui::WxAccess::Aui(frame)->AddPane(t, wxAuiPaneInfo().Name(PaneName()).Caption(wxString::FromUTF8(caption)).ToolbarPane().Top());
  return TRUE;
}

// Answers 0 for a point outside the tools, over an embedded control, or on something that is no
// button, such as a separator.
UINT CToolBar::ButtonFromPoint(CPoint point) const {
  if (tb() == nullptr) return 0;
  wxAuiToolBarItem* item = tb()->FindToolByPosition(point.x, point.y);
  if (item == nullptr || item->GetWindow() != nullptr) return 0;
  const int kind = item->GetKind();
  if (kind != wxITEM_NORMAL && kind != wxITEM_CHECK && kind != wxITEM_RADIO && kind != wxITEM_DROPDOWN) return 0;
  return static_cast<UINT>(item->GetId());
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELPHITTEST) {
    // The hit is answered as the button's id plus 0x10000, so id 0xE101 gives 0x1E101. No button
    // gives 0.
    const UINT id = ButtonFromPoint(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    return id != 0 ? 0x10000 + id : 0;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

// A toolbar whose window has gone (its frame went first) does nothing.
void CToolBar::AddButton(UINT id, const std::string& tip, std::function<void(CDC*)> paint, bool check) {
  if (tb() == nullptr) return;
  // The tip serves both as the tool's label and as its short help.
  tb()->AddTool(static_cast<int>(id), wxString::FromUTF8(tip), toolImage(paint), wxString::FromUTF8(tip),
                check ? wxITEM_CHECK : wxITEM_NORMAL);
}

void CToolBar::AddDropDownButton(UINT id, const std::string& tip, std::function<void(CDC*)> paint) {
  // The tool must exist before it can be marked as a drop-down.
  AddButton(id, tip, std::move(paint));
  if (tb() != nullptr) tb()->SetToolDropDown(static_cast<int>(id), true);
}

void CToolBar::SetButtonTip(UINT id, const std::string& tip) {
  if (tb() != nullptr) tb()->SetToolShortHelp(static_cast<int>(id), wxString::FromUTF8(tip));
}

std::string CToolBar::GetButtonTip(UINT id) const {
  wxAuiToolBar* bar = tb();
  if (bar == nullptr || bar->FindTool(static_cast<int>(id)) == nullptr) return {};
  return bar->GetToolShortHelp(static_cast<int>(id)).utf8_string();
}

void CToolBar::AddSeparator() {
  if (tb() != nullptr) tb()->AddSeparator();
}

// Puts a combo box with its own edit field into the toolbar. The toolbar takes over `combo`, or
// makes a plain one when none is given, and the pointer returned is only borrowed.
CComboBox* CToolBar::AddComboBox(UINT id, int width, const std::vector<std::string>& items,
                                 tk::ui::WndPtr<CComboBox> combo) {
  if (tb() == nullptr) return nullptr;
  // The toolkit's own combo box is one native window; this one has its
  // edit field as a child window.
  auto* c = new wxOwnerDrawnComboBox(tb(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1), 0,
                                     nullptr, wxTE_PROCESS_ENTER);  // owned by the toolbar
  // At least as wide as its longest entry needs beside the drop-down button.
  int widest = 0;
  for (const auto& s : items) widest = std::max(widest, c->GetTextExtent(wxString::FromUTF8(s)).GetWidth());
  // If the field needs 128 pixels for the widest entry and the button 20, 148 are needed: a
  // requested width of 100 is raised to 148, while 200 stays.
  const int needed = c->GetTextCtrl()->GetSizeFromTextSize(widest).GetWidth() + c->GetButtonSize().GetWidth();
  if (needed > width) {
    c->SetMinSize(wxSize(needed, -1));
    c->SetSize(wxSize(needed, -1));
  }
  if (!combo) combo = tk::ui::MakeWnd<CComboBox>();
  // Attaching comes before filling, because AddString finds no list until the box has its window.
  // Notifications go to the frame, not to the toolbar.
  combo->AttachCombo(c, c, c, c->GetTextCtrl(), id, GetDockingFrame());
  for (const auto& s : items) combo->AddString(s);
  tb()->AddControl(c);
  combos_.push_back(std::move(combo));
  return combos_.back().get();
}

int CToolBar::CommandToIndex(UINT id) const { return tb() != nullptr ? tb()->GetToolIndex(static_cast<int>(id)) : -1; }
// ID_SEPARATOR answers for a real separator and equally for an index out of range.
UINT CToolBar::GetItemID(int index) const {
  wxAuiToolBarItem* item = index >= 0 && index < GetCount() ? tb()->FindToolByIndex(index) : nullptr;
  return item != nullptr && item->GetKind() != wxITEM_SEPARATOR ? static_cast<UINT>(item->GetId()) : ID_SEPARATOR;
}
// 0 without a window, so the loops and range checks built on it do not reach the missing widget.
int CToolBar::GetCount() const { return tb() != nullptr ? static_cast<int>(tb()->GetToolCount()) : 0; }
BOOL CToolBar::IsButtonEnabled(UINT id) const { return tb() != nullptr && tb()->GetToolEnabled(static_cast<int>(id)); }
BOOL CToolBar::IsButtonChecked(UINT id) const { return tb() != nullptr && tb()->GetToolToggled(static_cast<int>(id)); }
void CToolBar::DeleteButton(UINT id) {
  if (tb() != nullptr) tb()->DeleteTool(static_cast<int>(id));
}

// To be called after tools were added or removed. The toolkit first lays out the tools; then the
// new best size is handed to the docking pane, which would otherwise keep its old one.
void CToolBar::Realize() {
  if (tb() == nullptr) return;
  tb()->Realize();
  if (wxAuiManager* aui = tk::ui::WxAccess::Aui(GetDockingFrame()); aui != nullptr) {
    aui->GetPane(tb()).BestSize(tb()->GetBestSize());
    aui->Update();
  }
}

// Asks `target` for the state of each button in turn. Embedded controls and separators have no
// command state and are passed over.
void CToolBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
  bool changed = false;
  for (int i = 0; i < GetCount(); ++i) {
    wxAuiToolBarItem* item = tb()->FindToolByIndex(i);
    if (item == nullptr || item->GetWindow() != nullptr) continue;
    const int kind = item->GetKind();
    if (kind != wxITEM_NORMAL && kind != wxITEM_CHECK && kind != wxITEM_RADIO && kind != wxITEM_DROPDOWN) continue;
    CToolCmdUI ui(tb(), static_cast<UINT>(item->GetId()));
    ui.m_nIndex = static_cast<UINT>(i);
    ui.DoUpdate(target, disableIfNoHandler);
    changed = changed || ui.changed;
  }
  // One repaint for the whole pass, without erasing the background first, which would flicker.
  if (changed) tb()->Refresh(false);
}

// ---- CStatusBar ----------------------------------------------------------------------

struct CStatusBar::Drawn {
  // A Drawn entry is a child window laid over a pane, for content that the toolkit's own field
  // cannot show. There is at most one per pane, found by this index.
  int index;
  // While empty, the window shows the pane's text, colours and progress through PaintTextPane.
  std::function<void(CDC*, const CRect&)> draw;
  // Belongs to the toolkit's bar and is not deleted by this entry.
  wxWindow* window;
};

namespace {

// Carries a command's state to one pane. It compares with the stored state first, so an update
// that changes nothing causes no layout or repaint.
class CPaneCmdUI : public CStatusCmdUI {
 public:
  CPaneCmdUI(CStatusBar* bar, int index) : bar_(bar), index_(index) {}
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    if (bar_->IsPaneEnabled(index_) != (on != FALSE)) bar_->EnablePane(index_, on != FALSE);
  }
  void SetText(const std::string& text) override {
    CCmdUI::SetText(text);
    if (bar_->GetPaneText(index_) != text) bar_->SetPaneText(index_, text);
  }
  void SetTip(const std::string& text) override {
    if (bar_->GetPaneTip(index_) != text) bar_->SetPaneTip(index_, text);
  }
  void SetImage(int image) override {
    if (bar_->GetPaneImage(index_) != image) bar_->SetPaneImage(index_, image);
  }
  void SetColors(COLORREF text, COLORREF background) override {
    COLORREF t = 0, b = 0;
    // Colours are also set when the pane has none of its own yet. In that case t and b were not
    // filled in and must not decide.
    if (!bar_->GetPaneColors(index_, &t, &b) || t != text || b != background)
      bar_->SetPaneColors(index_, text, background);
  }
  void ResetColors() override { bar_->ResetPaneColors(index_); }
  void Show(BOOL show) override {
    if (bar_->IsPaneVisible(index_) != (show != FALSE)) bar_->ShowPane(index_, show != FALSE);
  }

 private:
  CStatusBar* bar_;
  int index_;
};

// Which pane notification a mouse button message gives (0: none).
UINT PaneNotification(UINT message) {
  // The number is added to kStatusPaneNotify in PaneMouse. WindowProc also uses it to recognise
  // the button messages.
  switch (message) {
    case WM_LBUTTONDOWN:
      return 1;
    case WM_RBUTTONDOWN:
      return 2;
    case WM_LBUTTONUP:
      return 3;
    case WM_RBUTTONUP:
      return 4;
    case WM_LBUTTONDBLCLK:
      return 5;
    case WM_RBUTTONDBLCLK:
      return 6;
    default:
      return 0;
  }
}

}  // namespace

CStatusBar::CStatusBar() = default;

// The window is destroyed here, not in the base destructor: by then this class's WindowProc would
// no longer be reached and its members would be gone.
CStatusBar::~CStatusBar() { DestroyWindow(); }

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE || PaneNotification(message) != 0) {
    // The bar looks at the mouse message first, then hands it to the toolkit.
    PaneMouse(message, wParam, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    return Default();  // the toolkit's bar has the pointer too (its size grip)
  }
  if (message == WM_DESTROY) {
    // drawn panes must not paint through a gone object
    for (auto& d : drawn_) d->window->Destroy();
    // Cleared after the windows are destroyed, because their paint handlers hold raw pointers to
    // these entries.
    drawn_.clear();
    gauge_ = nullptr;  // goes with the bar's window
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

wxStatusBar* CStatusBar::sb() const { return static_cast<wxStatusBar*>(tk::ui::WxOf(this)); }

// The frame's window must be a wxFrame, which places the status bar itself. FALSE when it is not,
// or when this bar already has a window.
BOOL CStatusBar::Create(CFrameWnd* frame, UINT id) {
  auto* f = frame != nullptr ? dynamic_cast<wxFrame*>(tk::ui::WxOf(frame)) : nullptr;
  if (tk::ui::WxOf(this) != nullptr || f == nullptr) return FALSE;
  // the panes' tooltips are ours, not the toolkit's tips for cut texts
  auto* s = new wxStatusBar(
      f, wxID_ANY, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE);  // owned by the frame
  f->SetStatusBar(s);
  f->SetStatusBarPane(-1);  // menu prompts are the frame's (WM_MENUSELECT), not the toolkit's help texts
  tk::ui::WxAccess::Attach(*this, s, id, WS_CHILD | WS_VISIBLE);
  tk::ui::EventsOf(this)->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // Fields move when the bar is resized, and the gauge and the drawn windows do not follow by
    // themselves.
    e.Skip();
    PlaceChildren();
  });
  frame->SetStatusBarObject(this);
  return TRUE;
}

// Defines the panes anew: texts, colours, flags and tips of earlier panes are dropped, and the
// full-width mode ends.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (sb() == nullptr || count <= 0 || ids == nullptr) return FALSE;
  ids_.assign(ids, ids + count);
  panes_.assign(ids_.size(), Pane{});
  tipPane_ = -1;
  sb()->UnsetToolTip();
  fullWidth_ = false;
  widths_.assign(ids_.size(), 0);
  // A separator id makes a stretching pane, since a negative width means a share of the space left
  // over. Others start at 100 pixels. In a bar 600 wide, a separator and two ids leave the first
  // pane about 400.
  for (std::size_t i = 0; i < ids_.size(); ++i) widths_[i] = ids_[i] == ID_SEPARATOR ? -1 : 100;
  sb()->SetFieldsCount(count, widths_.data());
  PlaceChildren();
  return TRUE;
}

// Gives the first pane with this id, so with several separators the first one is found. -1 when
// there is none.
int CStatusBar::CommandToIndex(UINT id) const {
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? ids_[static_cast<std::size_t>(index)] : ID_SEPARATOR;
}

// The common range check: null for a bad index, which callers treat as nothing to do.
CStatusBar::Pane* CStatusBar::PaneAt(int index) {
  return index >= 0 && index < static_cast<int>(panes_.size()) ? &panes_[static_cast<std::size_t>(index)]
                                                               : nullptr;
}

const CStatusBar::Pane* CStatusBar::PaneAt(int index) const {
  return index >= 0 && index < static_cast<int>(panes_.size()) ? &panes_[static_cast<std::size_t>(index)]
                                                               : nullptr;
}

// The pane keeps its full text while the toolkit's field gets an empty one if the pane is disabled
// or its own window paints the text. Calling this again with the stored text therefore brings the
// field in line after such a state has changed.
BOOL CStatusBar::SetPaneText(int index, const std::string& text) {
  Pane* pane = PaneAt(index);
  if (sb() == nullptr || pane == nullptr) return FALSE;
  const bool changed = pane->text != text;
  pane->text = text;
  // In full-width mode the toolkit has one field. Texts of the other panes are only stored until
  // the fields return.
  if (index < sb()->GetFieldsCount())
    sb()->SetStatusText(wxString::FromUTF8(pane->enabled && !DrawsText(index) ? text : ""), index);
  // Refitting and repainting are left out when the same text is set again.
  if (changed) {
    FitPaneWidth(index);
    if (DrawsText(index)) InvalidatePane(index);
  }
  return TRUE;
}

std::string CStatusBar::GetPaneText(int index) const {
  const Pane* pane = PaneAt(index);
  return sb() != nullptr && pane != nullptr ? pane->text : std::string();
}

void CStatusBar::SetPaneWidth(int index, int width) {
  if (index < 0 || index >= GetCount()) return;
  // Zero or less makes the pane stretch.
  widths_[static_cast<std::size_t>(index)] = width <= 0 ? -1 : width;
  // In full-width mode the width is only remembered; SetFullWidth applies it on the way back.
  if (!fullWidth_) sb()->SetStatusWidths(GetCount(), ShownWidths().data());
  PlaceChildren();
}

// Hidden panes count as 0 here while widths_ keeps their real width for the time they return.
// Widths -1, 100, 100 with the second pane hidden become -1, 0, 100.
std::vector<int> CStatusBar::ShownWidths() const {
  std::vector<int> widths = widths_;
  for (std::size_t i = 0; i < widths.size() && i < panes_.size(); ++i)
    if (panes_[i].hidden) widths[i] = 0;
  return widths;
}

void CStatusBar::ShowPane(int index, bool show) {
  Pane* pane = PaneAt(index);
  if (sb() == nullptr || pane == nullptr || pane->hidden == !show) return;
  pane->hidden = !show;
  if (!fullWidth_) sb()->SetStatusWidths(GetCount(), ShownWidths().data());
  for (auto& d : drawn_)
    if (d->index == index) d->window->Show(show && !fullWidth_);
  // The tip of a pane just hidden or shown is taken down; the next pointer move finds the right
  // one.
  if (tipPane_ == index) ShowTip(-1);
  PlaceChildren();
  sb()->Refresh();
}

bool CStatusBar::IsPaneVisible(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr && !pane->hidden;
}

// Switches between the normal panes and one flat field across the bar, which shows pane 0. Pane
// state stays in panes_ and widths_, so the normal layout can be rebuilt from them.
void CStatusBar::SetFullWidth(bool on) {
  if (sb() == nullptr || on == fullWidth_ || ids_.empty()) return;
  fullWidth_ = on;
  if (on) {
    const int stretch = -1, flat = wxSB_FLAT;
    sb()->SetFieldsCount(1, &stretch);
    sb()->SetStatusStyles(1, &flat);
  } else {
    sb()->SetFieldsCount(GetCount(), ShownWidths().data());
    const std::vector<int> styles(ids_.size(), wxSB_NORMAL);
    sb()->SetStatusStyles(GetCount(), styles.data());
    // The fields are being recreated, so each gets its text again from the stored pane.
    for (int i = 0; i < GetCount(); ++i) SetPaneText(i, GetPaneText(i));
  }
  for (auto& d : drawn_) d->window->Show((!on || d->index == 0) && IsPaneVisible(d->index));
  PlaceChildren();
  sb()->Refresh();
}

// Works on the fields now shown, so in full-width mode only index 0 has a rectangle. On FALSE
// `rect` is left untouched.
BOOL CStatusBar::GetItemRect(int index, LPRECT rect) const {
  wxRect r;
  if (sb() == nullptr || index < 0 || index >= sb()->GetFieldsCount() || !sb()->GetFieldRect(index, r))
    return FALSE;
  *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return TRUE;
}

// Shows the bar's one gauge in a pane. Starting again while it runs moves it to the new pane. With
// a label the gauge stands beside the text, without one it covers the pane.
void CStatusBar::BeginProgress(int index, int range, const std::string& label) {
  if (sb() == nullptr || index < 0 || index >= GetCount()) return;
  gaugeLabel_ = label;
  if (!label.empty()) SetPaneText(index, label);
  if (gauge_ == nullptr) gauge_ = new wxGauge(sb(), wxID_ANY, std::max(1, range));  // owned by the bar
  // Set even for a new gauge, because a reused one still has its last range. At least 1, so that
  // an empty job gives a valid gauge.
  gauge_->SetRange(std::max(1, range));
  gauge_->SetValue(0);
  gaugePane_ = index;
  gauge_->Show();
  PlaceChildren();
}

void CStatusBar::SetProgress(int pos) {
  if (gauge_ != nullptr) gauge_->SetValue(std::clamp(pos, 0, gauge_->GetRange()));
}

// -1 means that no progress is shown, as distinct from a gauge standing at 0.
int CStatusBar::GetProgress() const { return gauge_ != nullptr && gauge_->IsShown() ? gauge_->GetValue() : -1; }

void CStatusBar::EndProgress() {
  if (gauge_ != nullptr) gauge_->Hide();
  // Only a label set by BeginProgress is cleared; without one the pane's text was left alone and
  // stays.
  if (gaugePane_ >= 0 && !gaugeLabel_.empty()) SetPaneText(gaugePane_, "");
  gaugePane_ = -1;
  gaugeLabel_.clear();
}

CRect CStatusBar::GetProgressRect() const {
  if (gauge_ == nullptr || !gauge_->IsShown()) return CRect();
  const wxRect r = gauge_->GetRect();
  return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

// An empty function returns the pane to text painting. The window is made if the pane has none
// yet.
void CStatusBar::SetPaneDraw(int index, std::function<void(CDC*, const CRect&)> draw) {
  if (Drawn* d = DrawnPane(index)) {
    d->draw = std::move(draw);
    d->window->Refresh(false);
  }
}

// Finds the pane's window or makes it at first need. Null when the bar has no window or the index
// is bad.
CStatusBar::Drawn* CStatusBar::DrawnPane(int index) {
  if (sb() == nullptr || index < 0 || index >= GetCount()) return nullptr;
  for (auto& d : drawn_)
    if (d->index == index) return d.get();
  auto* w = new tk::ui::PlainWindow(sb(), wxID_ANY);  // owned by the bar
  w->SetBackgroundStyle(wxBG_STYLE_PAINT);
  auto d = std::make_unique<Drawn>(Drawn{index, {}, w});
  // The paint handler keeps this pointer. It stays valid when drawn_ grows, because the vector
  // holds owning pointers and the entries themselves do not move.
  Drawn* raw = d.get();
  if (!GetPaneTip(index).empty()) w->SetToolTip(wxString::FromUTF8(GetPaneTip(index)));
  // the pane's mouse buttons, as if they went to the bar
  for (const auto& [type, message] : {std::pair{wxEVT_LEFT_DOWN, WM_LBUTTONDOWN},
                                      {wxEVT_RIGHT_DOWN, WM_RBUTTONDOWN},
                                      {wxEVT_LEFT_UP, WM_LBUTTONUP},
                                      {wxEVT_RIGHT_UP, WM_RBUTTONUP},
                                      {wxEVT_LEFT_DCLICK, WM_LBUTTONDBLCLK},
                                      {wxEVT_RIGHT_DCLICK, WM_RBUTTONDBLCLK}})
    w->Bind(type, [this, w, message = message](wxMouseEvent& e) {
      e.Skip();
      // The event's position is relative to the child window, while PaneMouse wants the bar's
      // coordinates. With the window at (200, 1), a click at (5, 6) becomes (205, 7).
      const wxPoint at = w->GetPosition() + e.GetPosition();
      WPARAM flags = 0;
      if (e.LeftIsDown()) flags |= MK_LBUTTON;
      if (e.RightIsDown()) flags |= MK_RBUTTON;
      if (e.ShiftDown()) flags |= MK_SHIFT;
      if (e.ControlDown()) flags |= MK_CONTROL;
      PaneMouse(message, flags, CPoint(at.x, at.y));
    });
  w->Bind(wxEVT_MOTION, [this, w](wxMouseEvent& e) {
    e.Skip();
    const wxPoint at = w->GetPosition() + e.GetPosition();
    PaneMouse(WM_MOUSEMOVE, 0, CPoint(at.x, at.y));
  });
  w->Bind(wxEVT_PAINT, [this, raw](wxPaintEvent&) {
    // This must come before the paint context below is made, since PaintTextPane makes its own for
    // the same paint event.
    if (!raw->draw) {
      PaintTextPane(raw->index, raw->window);
      return;
    }
    wxPaintDC pdc(raw->window);
    wxGraphicsContext* gc = pdc.GetGraphicsContext();
    if (gc == nullptr) return;
    const wxSize s = raw->window->GetClientSize();
    // The toolkit's graphics context is taken to be a cairo one, so the pane is drawn through the
    // same drawing layer as the tool images.
    CCairoDC dc(static_cast<cairo_t*>(gc->GetNativeContext()), DeviceInfo{96, 96, s.x, s.y, DT_RASDISPLAY, false});
    raw->draw(&dc, CRect(0, 0, s.x, s.y));
  });
  if (fullWidth_ && index != 0) w->Hide();
  drawn_.push_back(std::move(d));
  // Gives the new window its place; it was made without a size.
  PlaceChildren();
  return raw;
}

// Whether the pane's window paints the text, in which case SetPaneText blanks the field. A pane
// with just a draw function does not count: its text still goes to the field beneath.
bool CStatusBar::DrawsText(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr && (pane->ownColours || pane->progress || (pane->flags & (kPaneCentre | kPaneRight)));
}

void CStatusBar::PaintTextPane(int index, wxWindow* window) {
  // Made even if there turns out to be nothing to paint, since the toolkit expects a paint context
  // in each paint handler.
  wxPaintDC dc(window);
  const Pane* pane = PaneAt(index);
  if (pane == nullptr) return;
  const wxSize size = window->GetClientSize();
  auto colour = [](COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); };
  // The layers go from back to front: background, progress, text.
  const wxColour face = pane->ownColours ? colour(pane->background) : sb()->GetBackgroundColour();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(face));
  dc.DrawRectangle(0, 0, size.x, size.y);
  if (pane->progress && pane->enabled && pane->steps > 0) {
    // Position 0 already counts as one step done and the last one fills the pane: 200 pixels, 4
    // steps and position 1 give 200 * 2 / 4 = 100. The test for steps above 0 guards both the
    // clamp and the division.
    const int done = size.x * (std::clamp(pane->pos, 0, pane->steps - 1) + 1) / pane->steps;
    dc.SetBrush(wxBrush(colour(pane->progressColour)));
    dc.DrawRectangle(0, 0, done, size.y);
  }
  // A disabled pane shows its background only.
  if (!pane->enabled || pane->text.empty()) return;
  dc.SetFont(sb()->GetFont());
  dc.SetTextForeground(pane->ownColours ? colour(pane->textColour)
                                        : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
  int align = wxALIGN_CENTER_VERTICAL;
  // Centring wins when both alignment flags are set.
  if (pane->flags & kPaneCentre)
    align |= wxALIGN_CENTER_HORIZONTAL;
  else if (pane->flags & kPaneRight)
    align |= wxALIGN_RIGHT;
  // Leaves 2 pixels free at either side.
  dc.DrawLabel(wxString::FromUTF8(pane->text), wxRect(2, 0, size.x - 4, size.y), align);
}

void CStatusBar::ModifyPaneFlags(int index, UINT remove, UINT add) {
  Pane* pane = PaneAt(index);
  if (pane == nullptr) return;
  // `remove` is applied first, so a flag named in both ends up set.
  const UINT flags = add | (pane->flags & ~remove);
  if (flags == pane->flags) return;
  pane->flags = flags;
  // The flags are stored by now, because DrawsText reads them. A pane that needs its own window
  // gets it here.
  if (DrawsText(index)) DrawnPane(index);
  SetPaneText(index, pane->text);
  // Called directly: the text itself is unchanged, so SetPaneText did not refit the width to the
  // new flags.
  FitPaneWidth(index);
  InvalidatePane(index);
}

UINT CStatusBar::GetPaneFlags(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr ? pane->flags : 0;
}

int CStatusBar::GetPaneWidth(int index) const {
  return index >= 0 && index < GetCount() ? widths_[static_cast<std::size_t>(index)] : 0;
}

// Fits the pane to its text if kPaneFitText is set; kPaneFitIdText has no effect alone and adds
// the id's resource string as a least width. A text of 40 pixels and an id string of 55 give 55 +
// 12 = 67.
void CStatusBar::FitPaneWidth(int index) {
  const Pane* pane = PaneAt(index);
  if (sb() == nullptr || pane == nullptr || !(pane->flags & kPaneFitText)) return;
  int width = sb()->GetTextExtent(wxString::FromUTF8(pane->text)).x;
  if (pane->flags & kPaneFitIdText)
    if (const std::optional<std::string> text = tk::resources::AppResources().LoadString(GetItemID(index)))
      width = std::max(width, sb()->GetTextExtent(wxString::FromUTF8(*text)).x);
  // the pane's borders and a margin on either side
  width += 12;
  if (widths_[static_cast<std::size_t>(index)] != width) SetPaneWidth(index, width);
}

void CStatusBar::SetPaneColors(int index, COLORREF text, COLORREF background) {
  Pane* pane = PaneAt(index);
  if (pane == nullptr) return;
  // Read before the colours are set. If the toolkit's field showed the text until now, it has to
  // be blanked below, or the text would exist twice.
  const bool drawn = DrawsText(index);
  pane->ownColours = true;
  pane->textColour = text;
  pane->background = background;
  DrawnPane(index);
  if (!drawn) SetPaneText(index, pane->text);
  InvalidatePane(index);
}

void CStatusBar::ResetPaneColors(int index) {
  Pane* pane = PaneAt(index);
  if (pane == nullptr || !pane->ownColours) return;
  // Cleared first, so that SetPaneText decides by the new state and gives the text back to the
  // field if nothing else needs the window. The window stays and paints in the bar's colours.
  pane->ownColours = false;
  SetPaneText(index, pane->text);
  InvalidatePane(index);
}

BOOL CStatusBar::GetPaneColors(int index, COLORREF* text, COLORREF* background) const {
  const Pane* pane = PaneAt(index);
  if (pane == nullptr || !pane->ownColours) return FALSE;
  if (text != nullptr) *text = pane->textColour;
  if (background != nullptr) *background = pane->background;
  return TRUE;
}

void CStatusBar::SetPaneCursor(int index, HCURSOR cursor) {
  // Takes effect at the next pointer move, when PaneMouse compares cursors.
  if (Pane* pane = PaneAt(index)) pane->cursor = cursor;
}

HCURSOR CStatusBar::GetPaneCursor(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr ? pane->cursor : 0;
}

// Progress painted as the pane's own background behind its text, separate from the gauge of
// BeginProgress. It starts at 0, and with 0 steps nothing is filled.
void CStatusBar::SetPaneProgress(int index, int steps, COLORREF colour) {
  Pane* pane = PaneAt(index);
  if (pane == nullptr) return;
  pane->progress = true;
  pane->steps = std::max(0, steps);
  pane->pos = 0;
  pane->progressColour = colour;
  DrawnPane(index);
  SetPaneText(index, pane->text);
  InvalidatePane(index);
}

void CStatusBar::SetProgressPos(int index, int pos) {
  Pane* pane = PaneAt(index);
  if (pane == nullptr || !pane->progress || pane->pos == pos) return;
  // Stored as given; painting limits it to the steps.
  pane->pos = pos;
  InvalidatePane(index);
}

int CStatusBar::GetProgressPos(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr && pane->progress ? pane->pos : -1;
}

void CStatusBar::AdvanceProgress(int index) {
  const Pane* pane = PaneAt(index);
  if (pane == nullptr || !pane->progress) return;
  // Wraps at the end, so 4 steps run 0, 1, 2, 3, 0. A disabled pane or one without steps goes back
  // to 0, which also avoids a division by zero.
  SetProgressPos(index, !pane->enabled || pane->steps <= 0 ? 0 : (pane->pos + 1) % pane->steps);
}

void CStatusBar::InvalidatePane(int index) {
  // Both the child window and the field beneath are marked, since either may be showing the pane.
  for (auto& d : drawn_)
    if (d->index == index) d->window->Refresh(false);
  if (tk::ui::WxOf(this) != nullptr) {
    wxRect r;
    if (index >= 0 && index < sb()->GetFieldsCount() && sb()->GetFieldRect(index, r))
      sb()->RefreshRect(r, false);
  }
}

BOOL CStatusBar::CreatePaneImages(UINT bitmapId, int cx) {
  // The old images go first, so a failed call leaves the bar without images.
  images_.reset();
  CIcon strip;
  const std::string path = tk::resources::AppResources().BitmapPath(bitmapId);
  if (cx <= 0 || path.empty() || !strip.LoadPngFile(path)) return FALSE;
  const CSize size = strip.GetSize();
  auto images = std::make_unique<CImageList>();
  if (size.cx < cx || !images->Create(cx, size.cy)) return FALSE;
  // Cuts the strip into pieces `cx` wide and ignores a remainder: a strip of 50 with cx 16 gives
  // pieces at 0, 16 and 32.
  for (int x = 0; x + cx <= size.cx; x += cx) {
    SurfacePtr part = AdoptSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, size.cy));
    cairo_t* cr = cairo_create(part.get());
    // The strip is shifted left by x, so that its column x lands on column 0 of the piece.
    cairo_set_source_surface(cr, strip.Surface().get(), -x, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    CIcon image;
    image.Attach(std::move(part));
    images->Add(image);
  }
  images_ = std::move(images);
  // Draw functions may use these images, so the drawn panes are repainted.
  for (auto& d : drawn_) d->window->Refresh(false);
  return TRUE;
}

int CStatusBar::GetPaneImageCount() const { return images_ ? images_->GetImageCount() : 0; }

CSize CStatusBar::GetPaneImageSize() const { return images_ ? images_->GetImageSize() : CSize(); }

BOOL CStatusBar::DrawPaneImage(CDC* dc, int image, const CRect& rect) const {
  if (dc == nullptr || image < 0 || image >= GetPaneImageCount()) return FALSE;
  const int cx = images_->GetImageSize().cx;
  // Centres the image across the rectangle, or starts at its left edge when it is too narrow. Left
  // 10, width 40 and an image of 16 give 10 + 24 / 2 = 22.
  const int x = rect.Width() < cx ? rect.left : rect.left + (rect.Width() - cx) / 2;
  return images_->Draw(dc, image, POINT{x, rect.top}, 0);
}

void CStatusBar::SetPaneImage(int index, int image) {
  if (Pane* pane = PaneAt(index); pane != nullptr && pane->image != image) {
    // Only the number is kept here. PaintTextPane does not show it, so a draw function has to
    // paint it, for example with DrawPaneImage.
    pane->image = image;
    InvalidatePane(index);
  }
}

int CStatusBar::GetPaneImage(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr ? pane->image : -1;
}

void CStatusBar::SetPaneTip(int index, const std::string& text) {
  Pane* pane = PaneAt(index);
  if (pane == nullptr || pane->tip == text) return;
  pane->tip = text;
  // A drawn pane's window lies under the pointer instead of the bar, so it needs the tip itself.
  for (auto& d : drawn_)
    if (d->index == index) {
      if (text.empty())
        d->window->UnsetToolTip();
      else
        d->window->SetToolTip(wxString::FromUTF8(text));
    }
  // If the pointer is over this pane now, the bar's tip is replaced at once.
  if (tipPane_ == index) ShowTip(index);
}

std::string CStatusBar::GetPaneTip(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr ? pane->tip : std::string();
}

void CStatusBar::EnablePane(int index, bool enable) {
  Pane* pane = PaneAt(index);
  if (pane == nullptr || pane->enabled == enable) return;
  pane->enabled = enable;
  // Sends the stored text again, so that the field is emptied or filled to match the new state.
  SetPaneText(index, pane->text);
  InvalidatePane(index);
}

bool CStatusBar::IsPaneEnabled(int index) const {
  const Pane* pane = PaneAt(index);
  return pane != nullptr && pane->enabled;
}

int CStatusBar::PaneFromPoint(CPoint point) const {
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    if (GetItemRect(i, &r) && r.PtInRect(point)) return i;
  }
  return -1;
}

// Reads the tip from the toolkit's windows and not from the pane, so it tells what is really set
// there. Without a drawn window, only the pane last pointed at has one.
std::string CStatusBar::ShownTip(CPoint point) const {
  const int index = PaneFromPoint(point);
  if (sb() == nullptr || index < 0) return {};
  for (const auto& d : drawn_)
    if (d->index == index) return std::string(d->window->GetToolTipText().utf8_str());
  return tipPane_ == index ? std::string(sb()->GetToolTipText().utf8_str()) : std::string();
}

// The bar has a single tooltip that is exchanged as the pointer passes from pane to pane. Index -1
// has no tip and so removes it. An equal tip is not set again.
void CStatusBar::ShowTip(int index) {
  tipPane_ = index;
  const std::string tip = GetPaneTip(index);
  if (tip.empty())
    sb()->UnsetToolTip();
  else if (std::string(sb()->GetToolTipText().utf8_str()) != tip)
    sb()->SetToolTip(wxString::FromUTF8(tip));
}

// Receives mouse messages from the bar itself and from the drawn panes' windows, in the bar's
// coordinates in both cases.
void CStatusBar::PaneMouse(UINT message, WPARAM flags, CPoint point) {
  if (sb() == nullptr) return;
  const int index = PaneFromPoint(point);
  if (message == WM_MOUSEMOVE) {
    if (index != tipPane_) ShowTip(index);
    // the pane's own cursor while the pointer is over it
    const HCURSOR cursor = GetPaneCursor(index);
    // Cursors are set on a change only, and on the drawn windows as well, because the pointer may
    // be over one of them. Handle 0 restores the default.
    if (cursor != shownCursor_) {
      shownCursor_ = cursor;
      const wxCursor shown = cursor != 0 ? tk::ui::CursorOf(cursor) : wxNullCursor;
      sb()->SetCursor(shown);
      for (auto& d : drawn_) d->window->SetCursor(shown);
    }
    return;
  }
  CWnd* parent = GetParent();
  if (index < 0 || parent == nullptr) return;
  // Posted, so the parent acts after the mouse event is finished. wParam holds the key flags low
  // and the pane high: releasing the left button over pane 2 with Ctrl held sends
  // kStatusPaneNotify + 3 with 0x20008.
  parent->PostMessage(kStatusPaneNotify + PaneNotification(message),
                      MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(index)),
                      MAKELPARAM(point.x, point.y));
}

// Moves the gauge and the drawn windows onto their fields. It has to run after each change of
// widths, field count or bar size.
void CStatusBar::PlaceChildren() {
  if (sb() == nullptr) return;
  wxRect r;
  const int fields = sb()->GetFieldsCount();
  if (gauge_ != nullptr && gaugePane_ >= 0 && gaugePane_ < fields && sb()->GetFieldRect(gaugePane_, r)) {
    if (gaugeLabel_.empty()) {
      gauge_->SetSize(r.Deflate(1));
    } else {
      // after the label, as wide as the pane allows up to 150 pixels
      const int left = r.x + 3 + sb()->GetTextExtent(wxString::FromUTF8(gaugeLabel_)).x + 10;
      // In a pane at x 100 and 300 wide, a 60 pixel label puts the gauge at 100 + 3 + 60 + 10 =
      // 173 with the full 150. At 150 wide the right edge is 249, which leaves 76. A label that
      // fills the pane leaves 0, not a negative width.
      gauge_->SetSize(left, r.y + 2, std::max(0, std::min(150, r.GetRight() - left)), std::max(1, r.height - 4));
    }
  }
  for (auto& d : drawn_)
    if (d->index < fields && sb()->GetFieldRect(d->index, r)) d->window->SetSize(r.Deflate(1));
}

// Brings each pane that has a command id up to date; separators have no command and keep what the
// program set.
void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler) {
  for (int i = 0; i < GetCount(); ++i) {
    const UINT id = ids_[static_cast<std::size_t>(i)];
    if (id == ID_SEPARATOR) continue;
    // panes without a handler keep what was last set
    CPaneCmdUI ui(this, i);
    ui.m_nID = id;
    ui.m_nIndex = static_cast<UINT>(i);
    ui.DoUpdate(target, false);
  }
}
