/*
 * Fills a toolbar from a table of button sets and remembers the image number given to its buttons.
 * CreateBar and SetKind store the kind, then FillButtons walks its ids, leaving the zoom box to a
 * virtual hook that CComboToolBar overrides. CreatePopupFrame belongs after the bar is filled,
 * because it looks up the button's index; OnDropDown then hands the button id to that palette.
 */
#include "views/frames/tq_tool_bar.h"

#include "edit/commands/undo_list.h"
#include "platform/resources/language_resources.h"
#include "views/frames/bar_kinds.h"
#include "views/frames/tq_toolbar_frame.h"
#include "views/frames/zoom_box.h"

namespace {

constexpr int kZoomComboWidth = 90;  // the toolkit's combo needs room for its button

// The tooltip of a command: its string resource after the line break.
std::string CommandTip(UINT id) {
  // "Undo last step", a line break and "Undo" give the tip "Undo"; a text without a break is used
  // whole, a missing one gives an empty tip.
  const std::string text = tk::resources::AppResources().LoadString(id).value_or(std::string());
  const auto nl = text.find('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

std::string BarTitle(const CToolBarKind& kind) {
  return tk::resources::AppResources().LoadString(kind.resourceId).value_or(kind.registryName);
}

}  // namespace

CTqToolBar::CTqToolBar() = default;
CTqToolBar::~CTqToolBar() = default;

BOOL CTqToolBar::CreateBar(CFrameWnd* frame, int kind) {
  const CToolBarKind* k = ToolBarKind(kind);
  if (!k || !Create(frame, BarTitle(*k), k->controlId)) return FALSE;
  m_kind = kind;
  m_images.clear();
  return FillButtons();
}

BOOL CTqToolBar::FillButtons() {
  const CToolBarKind* k = ToolBarKind(m_kind);
  if (!k) return FALSE;
  // The resource gives the images; the buttons are the kind's.
  LoadToolBar(k->resourceId);
  int image = 0;
  for (UINT id : k->buttons) {
    if (id == 0) {
      AddSeparator();
    } else if (id == ID_ZOOM_COMBO) {
      AddPlaceholder(id);
    } else {
      if (id == 32895 || id == kCmdEditUndo || id == kCmdEditRedo)
        AddDropDownButton(id, CommandTip(id));
      else
        AddButton(id, CommandTip(id));
      // Separators and the zoom box use up no image number: ids {A, 0, B} give A image 0 and B
      // image 1.
      m_images[id] = image;
      SetButtonImage(id, image++);
    }
  }
  Realize();
  SetWindowText(BarTitle(*k));
  return TRUE;
}

BOOL CTqToolBar::SetKind(int kind) {
  if (kind == m_kind) return TRUE;
  const CToolBarKind* old = ToolBarKind(m_kind);
  // Checked before the old buttons go, so an unknown kind leaves the bar as it was.
  if (!ToolBarKind(kind)) return FALSE;
  if (old)
    for (UINT id : old->buttons)
      if (id != 0) DeleteButton(id);
  m_kind = kind;
  return FillButtons();
}

BOOL CTqToolBar::CreatePopupFrame(UINT buttonId, UINT bitmapId, UINT titleId, const UINT* commands,
                                  const int* images, int count) {
  m_popup = tk::ui::MakeWnd<CTqToolbarFrame>();
  m_popup->SetPaletteInfo(bitmapId, std::vector<UINT>(commands, commands + count),
                          std::vector<int>(images, images + count), CommandToIndex(buttonId), buttonId);
  // Sets all three option bits, 1 + 2 + 4.
  m_popup->SetOptions(7);
  m_popup->SetTitle(tk::resources::AppResources().LoadString(titleId).value_or(std::string()));
  m_popup->SetTooltipText(tk::resources::AppResources().LoadString(250).value_or(std::string()));
  return m_popup->CreatePalette(this);
}

void CTqToolBar::SetButtonImageOnce(UINT id, int image) {
  auto it = m_images.find(id);
  if (it == m_images.end() || it->second == image) return;
  // Recorded only on success, so a refused image is tried again at the next call.
  if (SetButtonImage(id, image)) it->second = image;
}

int CTqToolBar::GetButtonImage(UINT id) const {
  auto it = m_images.find(id);
  return it == m_images.end() ? -1 : it->second;
}

void CTqToolBar::OnDropDown(UINT buttonId) {
  if (m_popup) m_popup->ShowBelowButton(buttonId);
}

CComboToolBar::~CComboToolBar() { SetActivationList(nullptr); }

void CComboToolBar::SetActivationList(CActivateSvr* list) {
  // Leaving the old list first keeps m_client in one list at most. The destructor comes here with
  // null, so the list must still exist then.
  if (m_list) m_list->RemoveClient(&m_client);
  m_list = list;
  if (m_list) m_list->AddClient(&m_client);
}

void CComboToolBar::AddPlaceholder(UINT id) {
  m_zoom = static_cast<CTqCombo*>(AddComboBox(id, kZoomComboWidth, ZoomEntries(),
                                              tk::ui::MakeWnd<CTqCombo>(static_cast<ITqComboOwner*>(this))));
}

void CComboToolBar::OnComboKey(UINT key, CTqCombo*) {
  if (onZoomKey) onZoomKey(key);
}
