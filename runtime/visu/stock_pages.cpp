/*
 * Edits a visualisation control's colours and font on property pages whose dialogs the container
 * creates. SetObjects reads the first usable object's values into the page, and Activate, which
 * needs the site set first, opens the dialog that shows them. Edits come back through the link
 * object to OnCommand, which lets the concrete page take the value, marks the page dirty and tells
 * the site. Apply then writes the page's values to every object.
 */
#include "runtime/visu/stock_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/base/codepage.h"
#include "platform/com/bstr.h"

namespace qor::visu {

using tk::com::ComPtr;

namespace {

// Room for an item's text.
constexpr UINT kStockTextRoom = 256;

// One field per colour property, in the order of kStockColorProperties.
constexpr const char* kStockColorLayout = R"(<dialog id="1" cx="200" cy="70">
  <control kind="static" x="7" y="9" cx="80" cy="10" text="&amp;BackColor:"/>
  <control kind="edit" id="100" x="90" y="7" cx="60" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
  <control kind="static" x="7" y="29" cx="80" cy="10" text="&amp;ForeColor:"/>
  <control kind="edit" id="101" x="90" y="27" cx="60" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
  <control kind="static" x="7" y="49" cx="80" cy="10" text="&amp;SelectionColor:"/>
  <control kind="edit" id="102" x="90" y="47" cx="60" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
</dialog>)";

// The ids 200 and 201 are kIdFace and kIdSize; Fill and Take find the fields by them, so both
// places must change together.
constexpr const char* kStockFontLayout = R"(<dialog id="2" cx="200" cy="60">
  <control kind="static" x="7" y="9" cx="60" cy="10" text="&amp;Font:"/>
  <control kind="edit" id="200" x="70" y="7" cx="120" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
  <control kind="static" x="7" y="29" cx="60" cy="10" text="&amp;Size:"/>
  <control kind="edit" id="201" x="70" y="27" cx="30" cy="14" style="ES_AUTOHSCROLL|WS_TABSTOP"/>
</dialog>)";

// The colour properties of the page, in the order of its property list.
using StockColorGet = HRESULT (ITakroVisu::*)(OLE_COLOR*);
using StockColorPut = HRESULT (ITakroVisu::*)(OLE_COLOR);
// One index links all parts of a colour: edit id 102 less kIdFirstColor is 2, which picks
// SelectionColor here and in m_colors and m_changed.
constexpr std::array<std::pair<StockColorGet, StockColorPut>, 3> kStockColorProperties = {{
    {&ITakroVisu::get_BackColor, &ITakroVisu::put_BackColor},
    {&ITakroVisu::get_ForeColor, &ITakroVisu::put_ForeColor},
    {&ITakroVisu::get_SelectionColor, &ITakroVisu::put_SelectionColor},
}};

// Allocated with CoTaskMemAlloc because the caller of GetPageInfo takes over the strings and frees
// them; null when memory runs out.
LPOLESTR StockTaskText(const std::string& text) {
  const std::u16string wide = tk::Utf8ToUtf16(text);
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (out == nullptr) return nullptr;
  std::copy(wide.begin(), wide.end(), out);
  out[wide.size()] = 0;
  return out;
}

}  // namespace

// The lowest byte is red, so 0x000000FF gives #FF0000. The buffer holds just the seven characters
// and the terminator.
std::string ColorText(OLE_COLOR color) {
  if ((color & 0xFF000000u) != 0) return {};  // unset or a system colour
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFFu, (color >> 8) & 0xFFu,
                (color >> 16) & 0xFFu);
  return text;
}

// The digits are checked first because strtoul would also accept blanks, a sign or 0x. #FF8000
// gives red 255, green 128 and blue 0, stored as 0x000080FF. On false, color is left alone.
bool ParseColorText(const std::string& text, OLE_COLOR& color) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  const unsigned long rgb = std::strtoul(text.c_str() + 1, nullptr, 16);
  color = RGB((rgb >> 16) & 0xFFu, (rgb >> 8) & 0xFFu, rgb & 0xFFu);
  return true;
}

// The link holds a plain pointer to the page and the dialog may outlive the page, so the link must
// be cut here.
CStockPage::~CStockPage() { Deactivate(); }

ComPtr<IControlDialogs> CStockPage::Dialogs() const {
  ComPtr<IControlDialogs> dialogs;
  if (m_site) m_site->QueryInterface(IControlDialogs::iid, dialogs.PutVoid());
  return dialogs;
}

HRESULT CStockPage::SetPageSite(IPropertyPageSite* site) {
  if (site != nullptr && m_site) return E_UNEXPECTED;
  m_site = ComPtr<IPropertyPageSite>(site);
  return S_OK;
}

HRESULT CStockPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (rect == nullptr) return E_POINTER;
  if (!m_site || m_dialog) return E_UNEXPECTED;
  const ComPtr<IControlDialogs> dialogs = Dialogs();
  if (!dialogs) return E_NOINTERFACE;
  try {
    // The link has to exist before the dialog, which gets it for its events. OnInit works on the
    // dialog it is passed, so it can run before m_dialog is set.
    m_link = tk::com::MakeComObject<CLink>(*this);
    ComPtr<IControlDialog> dialog;
    const HRESULT hr = dialogs->CreateChild(0, m_layout, parent, m_link.Get(), &dialog);
    if (FAILED(hr)) {
      Deactivate();
      return hr;
    }
    m_dialog = dialog;
  } catch (const std::bad_alloc&) {
    Deactivate();
    return E_OUTOFMEMORY;
  }
  m_dialog->Move(rect);
  return S_OK;
}

// The link is cut first, so events raised while the dialog is destroyed find no page. Both
// pointers are tested, so it can also follow a failed Activate. The page's values stay.
HRESULT CStockPage::Deactivate() {
  if (m_link) m_link->Detach();
  if (m_dialog) m_dialog->Destroy();
  m_dialog.Reset();
  m_link.Reset();
  return S_OK;
}

HWND CStockPage::DialogWindow() const {
  HWND hwnd = 0;
  if (m_dialog) m_dialog->GetWindow(&hwnd);
  return hwnd;
}

// Works before Activate, since the size comes from the layout, but needs a site with the dialog
// service. On failure info is not written.
HRESULT CStockPage::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  const ComPtr<IControlDialogs> dialogs = Dialogs();
  SIZE size{};
  if (!dialogs || FAILED(dialogs->GetLayoutSize(0, m_layout, &size))) return E_UNEXPECTED;
  info->cb = sizeof(PROPPAGEINFO);
  info->pszTitle = StockTaskText(m_title);
  info->size = size;
  info->pszDocString = StockTaskText("");
  info->pszHelpFile = StockTaskText("");
  info->dwHelpContext = 0;
  return S_OK;
}

HRESULT CStockPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count != 0 && objects == nullptr) return E_POINTER;
  m_objects.clear();
  for (ULONG i = 0; i < count; ++i) {
    ComPtr<ITakroVisu> visu;
    if (objects[i] != nullptr && SUCCEEDED(objects[i]->QueryInterface(ITakroVisu::iid, visu.PutVoid())))
      m_objects.push_back(visu);
  }
  // With several objects only the first is shown, yet Apply writes to all. With none usable the
  // page keeps the values it had.
  if (!m_objects.empty()) Load(*m_objects.front().Get());
  m_dirty = false;
  if (m_dialog) OnInit(*m_dialog.Get());
  return S_OK;
}

HRESULT CStockPage::Show(UINT cmd) { return m_dialog ? m_dialog->Show(static_cast<int>(cmd)) : E_UNEXPECTED; }

HRESULT CStockPage::Move(LPCRECT rect) {
  if (!m_dialog) return E_UNEXPECTED;
  if (rect == nullptr) return E_POINTER;
  return m_dialog->Move(rect);
}

// One refusal does not stop the rest: if the second of three objects fails, the third is still
// written, the error is returned and the page stays dirty.
HRESULT CStockPage::Apply() {
  HRESULT result = S_OK;
  for (const auto& object : m_objects) {
    const HRESULT hr = Store(*object.Get());
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  if (FAILED(result)) return result;
  m_dirty = false;
  if (m_site) m_site->OnStatusChange(0);
  return S_OK;
}

HRESULT CStockPage::TranslateAccelerator(MSG* msg) {
  if (msg == nullptr) return E_POINTER;
  return m_dialog ? m_dialog->TranslateKey(msg) : S_FALSE;
}

std::string CStockPage::Text(IControlDialog& dialog, int id) {
  std::array<char, kStockTextRoom> buffer{};
  if (FAILED(dialog.GetItemText(id, buffer.data(), kStockTextRoom, nullptr))) return {};
  return buffer.data();
}

void CStockPage::OnInit(IControlDialog& dialog) {
  // Setting an item's text can itself raise change events; the flag makes OnCommand ignore them,
  // or filling would mark the page dirty.
  m_filling = true;
  Fill(dialog);
  m_filling = false;
}

void CStockPage::OnCommand(IControlDialog& dialog, int id, UINT code) {
  if (m_filling) return;
  m_filling = true;
  const bool changed = Take(dialog, id, code);
  m_filling = false;
  if (!changed) return;
  m_dirty = true;
  if (m_site) m_site->OnStatusChange(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
}

// ---- the colour page ---------------------------------------------------------------

CStockColorPage::CStockColorPage() : CStockPage("Colors", kStockColorLayout) {}

void CStockColorPage::Load(ITakroVisu& object) {
  for (std::size_t i = 0; i < kStockColorProperties.size(); ++i) {
    // Preset so that a getter that fails without writing leaves the colour unset and its field
    // empty.
    OLE_COLOR c = kOleColorUnset;
    (object.*kStockColorProperties[i].first)(&c);
    m_colors[i] = c;
    m_changed[i] = false;
  }
}

void CStockColorPage::Fill(IControlDialog& dialog) {
  for (std::size_t i = 0; i < m_colors.size(); ++i)
    dialog.SetItemText(kIdFirstColor + static_cast<int>(i), ColorText(m_colors[i]).c_str());
}

bool CStockColorPage::Take(IControlDialog& dialog, int id, UINT code) {
  const int index = id - kIdFirstColor;
  if (code != EN_CHANGE || index < 0 || index >= static_cast<int>(m_colors.size())) return false;
  // Text that is no colour (yet) changes nothing.
  OLE_COLOR color = kOleColorUnset;
  if (!ParseColorText(Text(dialog, id), color)) return false;
  const auto at = static_cast<std::size_t>(index);
  // The first complete colour typed counts even when it equals the loaded one, so it also reaches
  // the other objects, which may differ.
  if (m_changed[at] && color == m_colors[at]) return false;
  m_colors[at] = color;
  m_changed[at] = true;
  return true;
}

HRESULT CStockColorPage::Store(ITakroVisu& object) {
  HRESULT result = S_OK;
  for (std::size_t i = 0; i < kStockColorProperties.size(); ++i) {
    // Objects with different colours keep theirs unless the user typed a new one.
    if (!m_changed[i]) continue;
    const HRESULT hr = (object.*kStockColorProperties[i].second)(m_colors[i]);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

// ---- the font page -----------------------------------------------------------------

CStockFontPage::CStockFontPage() : CStockPage("Font", kStockFontLayout) {}

std::string FontText(IFont* font) {
  tk::control::FontProperties p;
  if (font == nullptr || !tk::control::ReadFont(font, &p)) return {};
  // Sizes count ten-thousandths of a point and are rounded to whole points: 82500 gives 8 and
  // 85000 gives 9.
  return p.name + " " + std::to_string((p.size + 5000) / 10000);
}

HRESULT NewFont(const std::string& face, int points, IFontDisp** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (face.empty() || points <= 0) return E_INVALIDARG;
  const std::u16string name = tk::Utf8ToUtf16(face);
  FONTDESC description;
  description.lpstrName = name.c_str();
  // Widened before multiplying, as 300000 points times 10000 would overflow a 32-bit int; 8 points
  // become 80000.
  description.cySize.int64 = static_cast<LONGLONG>(points) * 10000;
  return tk::control::OleCreateFontIndirect(description, IFontDisp::iid, reinterpret_cast<void**>(out));
}

// The control's font as face and points; none is the container's.
void CStockFontPage::Load(ITakroVisu& object) {
  ComPtr<IFontDisp> disp;
  object.get_Font(&disp);
  ComPtr<IFont> font;
  if (disp) disp->QueryInterface(IFont::iid, font.PutVoid());
  const std::string text = FontText(font.Get());
  // The last blank separates the size, as a face may contain blanks: Courier New 10 gives Courier
  // New and 10.
  const std::size_t blank = text.rfind(' ');
  m_face = text.substr(0, blank);
  m_size = blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

void CStockFontPage::Fill(IControlDialog& dialog) {
  dialog.SetItemText(kIdFace, m_face.c_str());
  dialog.SetItemText(kIdSize, m_size.c_str());
}

bool CStockFontPage::Take(IControlDialog& dialog, int id, UINT code) {
  if (code != EN_CHANGE || (id != kIdFace && id != kIdSize)) return false;
  std::string& field = id == kIdFace ? m_face : m_size;
  std::string text = Text(dialog, id);
  // Raw text is kept, even half typed; whether it makes a font is decided in Store.
  if (text == field) return false;
  field = std::move(text);
  return true;
}

HRESULT CStockFontPage::Store(ITakroVisu& object) {
  ComPtr<IFontDisp> font;
  // Text without a leading number makes atoi give 0, which NewFont refuses, so the object keeps
  // its font. Each object gets a font of its own.
  const HRESULT made = NewFont(m_face, std::atoi(m_size.c_str()), &font);
  if (FAILED(made)) return made;
  return object.put_Font(font.Get());
}

}  // namespace qor::visu
