// Menus, accelerator tables, toolbars and dialogs made from the language
// resources of the program (tk::resources::AppResources()).
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/wx.h>
#include <wx/aui/auibar.h>

#include "platform/resources/language_resources.h"
#include "platform/ui/bars.h"
#include "platform/ui/wx_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"

namespace res = tk::resources;

namespace {

void AppendItems(CMenu& menu, const std::vector<res::MenuItem>& items) {
  for (const res::MenuItem& item : items) {
    switch (item.kind) {
      case res::MenuItem::Kind::separator: menu.AppendMenu(MF_SEPARATOR); break;
      case res::MenuItem::Kind::command:
        menu.AppendMenu(MF_STRING | (item.grayed ? MF_GRAYED : 0u) | (item.checked ? MF_CHECKED : 0u), item.id,
                        item.text);
        break;
      case res::MenuItem::Kind::popup: {
        auto sub = std::make_unique<CMenu>();
        sub->CreatePopupMenu();
        AppendItems(*sub, item.items);
        menu.AppendPopup(std::move(sub), item.text);
        break;
      }
    }
  }
}

}  // namespace

// ---- menus --------------------------------------------------------------------------

BOOL CMenu::LoadPopupMenu(UINT menuId, int index, std::string* title) {
  const std::optional<res::MenuResource> menu = res::AppResources().LoadMenu(menuId);
  if (!menu || index < 0 || index >= static_cast<int>(menu->items.size())) return FALSE;
  const res::MenuItem& popup = menu->items[static_cast<std::size_t>(index)];
  if (popup.kind != res::MenuItem::Kind::popup) return FALSE;
  if (!CreatePopupMenu()) return FALSE;
  if (title != nullptr) *title = popup.text;
  AppendItems(*this, popup.items);
  return TRUE;
}

BOOL CFrameWnd::LoadMenuBar(UINT menuId) {
  const std::optional<res::MenuResource> menu = res::AppResources().LoadMenu(menuId);
  if (!menu) return FALSE;
  std::vector<std::pair<std::string, std::unique_ptr<CMenu>>> menus;
  for (const res::MenuItem& item : menu->items) {
    if (item.kind == res::MenuItem::Kind::separator) continue;
    if (item.kind != res::MenuItem::Kind::popup) return FALSE;
    auto sub = std::make_unique<CMenu>();
    sub->CreatePopupMenu();
    AppendItems(*sub, item.items);
    menus.emplace_back(item.text, std::move(sub));
  }
  SetMenuBar(std::move(menus));
  return TRUE;
}

// ---- accelerators ----------------------------------------------------------------------

HACCEL LoadAccelerators(UINT resourceId) {
  const std::optional<res::AcceleratorResource> table = res::AppResources().LoadAccelerators(resourceId);
  if (!table || table->entries.empty()) return 0;
  std::vector<ACCEL> entries;
  for (const res::AcceleratorEntry& e : table->entries) entries.push_back(ACCEL{e.flags, e.key, e.cmd});
  return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

BOOL CFrameWnd::LoadAccelTable(UINT resourceId) {
  const HACCEL table = LoadAccelerators(resourceId);
  if (table == 0) return FALSE;
  if (m_hAccelTable != 0) DestroyAcceleratorTable(m_hAccelTable);
  m_hAccelTable = table;
  return TRUE;
}

// ---- toolbars ----------------------------------------------------------------------------

namespace {

// The tip of a command: its string resource, the part after '\n' when there is one.
std::string CommandTip(UINT id) {
  const std::string text = res::AppResources().LoadString(id).value_or("");
  const std::size_t nl = text.find('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

}  // namespace

BOOL CToolBar::LoadToolBar(UINT resourceId) {
  const std::optional<res::ToolBarResource> bar = res::AppResources().LoadToolBar(resourceId);
  if (!bar || tk::ui::WxOf(this) == nullptr) return FALSE;
  strip_.reset();
  imageSize_ = CSize(bar->cx, bar->cy);
  if (!bar->bitmap.empty()) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);  // wx owns it
    auto image = std::make_shared<wxImage>();
    wxLogNull quiet;  // an unreadable file gives plain images
    if (image->LoadFile(wxString::FromUTF8(bar->bitmap), wxBITMAP_TYPE_PNG) && image->GetHeight() >= bar->cy) {
      strip_ = std::move(image);
    }
  }
  for (const res::ToolBarButton& b : bar->buttons) {
    if (b.id == ID_SEPARATOR) {
      AddSeparator();
      continue;
    }
    AddButton(b.id, CommandTip(b.id));
    SetButtonImage(b.id, b.image);
  }
  Realize();
  return TRUE;
}

BOOL CToolBar::SetButtonImage(UINT id, int index) {
  if (tk::ui::WxOf(this) == nullptr || tb()->FindTool(static_cast<int>(id)) == nullptr) return FALSE;
  if (!strip_ || index < 0 || (index + 1) * imageSize_.cx > strip_->GetWidth()) return FALSE;
  const wxImage part = strip_->GetSubImage(wxRect(index * imageSize_.cx, 0, imageSize_.cx, imageSize_.cy));
  tb()->SetToolBitmap(static_cast<int>(id), wxBitmap(part));
  return TRUE;
}

// ---- dialogs ---------------------------------------------------------------------------------

std::optional<std::pair<std::string, CSize>> CDialogControls::AddTemplateControls(UINT templateId) {
  const std::optional<res::DialogTemplate> layout = res::AppResources().LoadDialog(templateId);
  if (!layout) return std::nullopt;
  AddLayoutControls(*layout);
  return std::make_pair(layout->caption, CSize(layout->cx, layout->cy));
}

void CDialogControls::AddLayoutControls(const res::DialogTemplate& layout) {
  using C = res::DialogControl;
  for (const C& c : layout.controls) {
    ControlDecl decl{c.id, Kind::text, c.text, CRect(c.x, c.y, c.x + c.cx, c.y + c.cy), c.items, c.style};
    switch (c.kind) {
      case C::Kind::text: decl.kind = Kind::text; break;
      case C::Kind::edit: decl.kind = (c.style & res::kEsMultiline) != 0 ? Kind::multilineEdit : Kind::edit; break;
      case C::Kind::checkBox: decl.kind = Kind::check; break;
      case C::Kind::radioButton: decl.kind = (c.style & res::kWsGroup) != 0 ? Kind::radioGroupStart : Kind::radio; break;
      case C::Kind::comboBox:
        decl.kind = (c.style & res::kCbsDropDownList) == res::kCbsDropDownList ? Kind::comboList : Kind::comboEdit;
        break;
      case C::Kind::button: decl.kind = Kind::button; break;
    }
    controlDecls_.push_back(std::move(decl));
  }
  dialogUnits_ = true;
}

CPropertyPage::CPropertyPage(UINT templateId) {
  if (auto layout = AddTemplateControls(templateId)) caption_ = layout->first;
}
