// The stock property pages the visualisation control names for its colour
// properties (BackColor, ForeColor, SelectionColor) and its font. They are
// page objects by class id, as a property frame creates them; their dialogs
// are made by the container: a page asks its page site for the dialog
// service (platform/ui/control_dialogs.h) and creates its dialog there as a
// child of the frame's window. A page works on the objects it is given
// that offer ITakroVisu and ignores the others.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/property_pages.h"
#include "platform/ui/control_dialogs.h"
#include "runtime/include/qor_visu.h"

namespace qor::visu {

class CStockPage : public tk::com::ComObject<IPropertyPage> {
 public:
  ~CStockPage() override;

  // Holds a non-null site (E_UNEXPECTED while one is held); null lets go.
  HRESULT SetPageSite(IPropertyPageSite* site) override;
  // rect null: E_POINTER; no site or already active: E_UNEXPECTED; a site
  // without the dialog service: E_NOINTERFACE.
  HRESULT Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT Deactivate() override;
  HRESULT GetPageInfo(PROPPAGEINFO* info) override;
  // Keeps the objects that offer ITakroVisu and shows the first one's values.
  HRESULT SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT Show(UINT cmd) override;
  HRESULT Move(LPCRECT rect) override;
  HRESULT IsPageDirty() override { return m_dirty ? S_OK : S_FALSE; }
  // Writes the page's values to every object; the first refusal is returned.
  HRESULT Apply() override;
  HRESULT Help(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT TranslateAccelerator(MSG* msg) override;

  // The page's dialog window; 0 while the page is not active.
  HWND DialogWindow() const;

 protected:
  CStockPage(const char* title, const char* layout) : m_title(title), m_layout(layout) {}
  // Reads the values of `object` into the page.
  virtual void Load(ITakroVisu& object) = 0;
  // Shows the page's values in its dialog.
  virtual void Fill(IControlDialog& dialog) = 0;
  // An item of the dialog changed: takes its value; true when the page's
  // values changed.
  virtual bool Take(IControlDialog& dialog, int id, UINT code) = 0;
  virtual HRESULT Store(ITakroVisu& object) = 0;
  static std::string Text(IControlDialog& dialog, int id);

 private:
  // The page's side of its dialog. The dialog holds it; the page lets go
  // of it (Detach) before it lets go of the dialog.
  class CLink final : public tk::com::ComObject<IControlDialogEvents> {
   public:
    explicit CLink(CStockPage& page) : m_page(&page) {}
    void Detach() { m_page = nullptr; }
    HRESULT OnInitDialog(IControlDialog* dialog) override {
      if (m_page == nullptr || dialog == nullptr) return E_UNEXPECTED;
      m_page->OnInit(*dialog);
      return S_OK;
    }
    HRESULT OnCommand(IControlDialog* dialog, int id, UINT code) override {
      if (m_page != nullptr && dialog != nullptr) m_page->OnCommand(*dialog, id, code);
      return S_FALSE;
    }

   private:
    CStockPage* m_page;
  };
  void OnInit(IControlDialog& dialog);
  void OnCommand(IControlDialog& dialog, int id, UINT code);
  tk::com::ComPtr<IControlDialogs> Dialogs() const;

  const char* m_title;
  const char* m_layout;
  bool m_dirty = false;
  bool m_filling = false;
  std::vector<tk::com::ComPtr<ITakroVisu>> m_objects;
  tk::com::ComPtr<IPropertyPageSite> m_site;
  tk::com::ComPtr<CLink> m_link;
  tk::com::ComPtr<IControlDialog> m_dialog;
};

// The colour page: BackColor, ForeColor and SelectionColor, each typed as
// #RRGGBB; only the colours the user changed are written.
class CStockColorPage final : public CStockPage {
 public:
  // The fields of BackColor, ForeColor and SelectionColor follow this one.
  enum : int { kIdFirstColor = 100 };
  CStockColorPage();

 protected:
  void Load(ITakroVisu& object) override;
  void Fill(IControlDialog& dialog) override;
  bool Take(IControlDialog& dialog, int id, UINT code) override;
  HRESULT Store(ITakroVisu& object) override;

 private:
  std::array<OLE_COLOR, 3> m_colors{kOleColorUnset, kOleColorUnset, kOleColorUnset};
  std::array<bool, 3> m_changed{};
};

// A font as its description "Face points", and a font made from a face and
// a size in points (E_INVALIDARG for no face or no size).
std::string FontText(IFont* font);
HRESULT NewFont(const std::string& face, int points, IFontDisp** out);

// The font page: a face name and a size in points.
class CStockFontPage final : public CStockPage {
 public:
  enum : int { kIdFace = 200, kIdSize = 201 };
  CStockFontPage();

 protected:
  void Load(ITakroVisu& object) override;
  void Fill(IControlDialog& dialog) override;
  bool Take(IControlDialog& dialog, int id, UINT code) override;
  HRESULT Store(ITakroVisu& object) override;

 private:
  std::string m_face;
  std::string m_size;
};

// "#RRGGBB" of a plain RGB colour, empty for an unset one; and back
// (false for text that is no such colour).
std::string ColorText(OLE_COLOR color);
bool ParseColorText(const std::string& text, OLE_COLOR& color);

}  // namespace qor::visu
