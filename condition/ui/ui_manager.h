// The UI manager: the language-dependent descriptions of the condition
// editor's insert commands (a LAD and an FBD category with six items each)
// for the hosts of the condition control. The texts come from a language
// resource file beside the module ("peluires<letter>.xml"); every manager
// loads its own, so managers of different languages keep their own texts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "condition/ui/include/pelui_interfaces.h"
#include "platform/com/dispatch.h"
#include "platform/com/errorinfo.h"
#include "platform/com/object.h"
#include "platform/resources/language_resources.h"

namespace pelui {

using tk::com::ComPtr;

// A loaded language resource file.
struct CLanguageLibrary {
  tk::resources::StringTable strings;
  std::string folder;  // where its bitmaps lie
  char letter = '\0';  // the candidate letter it was loaded for
};

// Loads the language resource file for `language` from `folder`: the
// letter of the language (for the default language the host's letter), the
// host's letter, then A to E; the first file that reads wins. `hostLetter`
// is '\0' when the host names none. Null when none reads.
std::shared_ptr<const CLanguageLibrary> LoadLanguageLibrary(const std::string& folder, LONG language,
                                                            char hostLetter);
// The language constant of a candidate letter (upper case only; 0 otherwise).
LONG LanguageOfLetter(char letter);
// The host's current language letter from the registry; '\0' when it names none.
char HostLanguageLetter();
// The folder of the module this code is linked into.
std::string ModuleFolder();

class CUIItem final : public tk::com::DispatchImpl<CUIItem, tk::com::ComObject<IUIItem, ISupportErrorInfo>> {
 public:
  static const std::vector<tk::com::DispMember<CUIItem>>& DispatchMembers();

  // Takes the entry of `type` from the item table; E_FAIL when a text is missing.
  HRESULT Init(UIItemConstants type, const CLanguageLibrary& library);
  void Invalidate() { invalid_ = true; }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT get_MenuText(BSTR* pVal) override;
  HRESULT get_StatusBarText(BSTR* pVal) override;
  HRESULT get_CommandID(LONG* pVal) override;
  HRESULT get_ToolBarIndex(LONG* pVal) override;
  HRESULT get_ShortCut(BSTR* pVal) override;
  HRESULT get_HelpID(LONG* pVal) override;
  HRESULT get_ToolTipText(BSTR* pVal) override;
  HRESULT get_Type(UIItemConstants* pVal) override;

 private:
  HRESULT Text(const std::string& text, BSTR* pVal);
  HRESULT Number(LONG value, LONG* pVal);

  std::string menu_, status_, shortcut_, tooltip_;
  LONG commandId_ = 127;
  LONG toolbarIndex_ = 0;
  UIItemConstants type_ = zemUndefinedItem;
  bool invalid_ = false;
};

// A toolbar bitmap as a picture: a bitmap (type 1) that the picture owns
// (the PNG file's bytes), its size in hundredths of a millimetre at 96
// pixels an inch; its handle names it within the process.
class CPicture final : public tk::com::DispatchImpl<CPicture, tk::com::ComObject<IPictureDisp>> {
 public:
  static const std::vector<tk::com::DispMember<CPicture>>& DispatchMembers();

  // A PNG file; false when it cannot be read or is no PNG image.
  bool Load(const std::string& pngFile);
  const std::vector<BYTE>& Png() const { return png_; }

  HRESULT get_Handle(LONG* pVal);
  HRESULT get_hPal(LONG* pVal);
  HRESULT get_Type(SHORT* pVal);
  HRESULT get_Width(LONG* pVal);
  HRESULT get_Height(LONG* pVal);

 private:
  std::vector<BYTE> png_;
  LONG width_ = 0, height_ = 0;
  LONG handle_ = 0;
};

// The base of both collections: a fixed number of entries, made all at once,
// 1-based for clients. Invalidating the collection invalidates its entries.
template <class Derived, class ICollection, class Entry, std::size_t N>
class CUICollection
    : public tk::com::DispatchImpl<Derived, tk::com::ComObject<ICollection, ISupportErrorInfo>> {
 public:
  void Invalidate();

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get__NewEnum(IUnknown** ppEnum) override;

 protected:
  // Makes the entries, each initialised by `init`(its index, it); S_FALSE
  // when already filled. A failure leaves the collection invalid.
  HRESULT FillWith(const std::function<HRESULT(std::size_t, Entry&)>& init);

  std::array<ComPtr<Entry>, N> slots_;
  LONG count_ = 0;
  bool invalid_ = false;
};

class CUIItems final : public CUICollection<CUIItems, IUIItems, CUIItem, zemcnKOPUIItems> {
 public:
  static const std::vector<tk::com::DispMember<CUIItems>>& DispatchMembers();

  // The items of a category type; S_FALSE when already filled, E_INVALIDARG
  // for a type without items. A failure leaves the collection invalid.
  HRESULT Fill(CategoryConstants type, const CLanguageLibrary& library);

  HRESULT get_Item(LONG Index, IUIItem** ppItem) override;
};

class CUICategory final
    : public tk::com::DispatchImpl<CUICategory, tk::com::ComObject<IUICategory, ISupportErrorInfo>> {
 public:
  static const std::vector<tk::com::DispMember<CUICategory>>& DispatchMembers();

  HRESULT Init(CategoryConstants type, std::shared_ptr<const CLanguageLibrary> library);
  void Invalidate();

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT get_MenuText(BSTR* pVal) override;
  HRESULT get_StatusBarText(BSTR* pVal) override;
  HRESULT get_HelpID(LONG* pVal) override;
  HRESULT get_UIItems(IUIItems** ppItems) override;
  HRESULT get_ToolBarBitmap(IDispatch** ppPicture) override;
  HRESULT get_CommandID(LONG* pVal) override;
  HRESULT get_Type(CategoryConstants* pVal) override;

 private:
  std::string menu_, status_;
  LONG commandId_ = 0;
  UINT bitmapId_ = 0;
  CategoryConstants type_ = zemCategoryUndefined;
  ComPtr<CUIItems> items_;
  std::shared_ptr<const CLanguageLibrary> library_;
  bool invalid_ = false;
};

class CUICategories final : public CUICollection<CUICategories, IUICategories, CUICategory, zemcnCategories> {
 public:
  static const std::vector<tk::com::DispMember<CUICategories>>& DispatchMembers();

  // The LAD and the FBD category; S_FALSE when already filled. A failure
  // leaves the collection invalid.
  HRESULT Fill(const std::shared_ptr<const CLanguageLibrary>& library);

  HRESULT get_Item(LONG Index, IUICategory** ppCategory) override;
};

class CUIManager final
    : public tk::com::DispatchImpl<CUIManager, tk::com::ComObject<IUIManager, ISupportErrorInfo>> {
 public:
  static HRESULT Create(REFIID riid, void** ppv) noexcept;
  static const std::vector<tk::com::DispMember<CUIManager>>& DispatchMembers();

  CUIManager();
  ~CUIManager() override;

  // The folder the language files are looked for in (the module's folder
  // unless set).
  void SetLibraryFolder(std::string folder) { folder_ = std::move(folder); }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  HRESULT get_UICategories(IUICategories** ppCategories) override;
  HRESULT get_Language(LanguageConstants* pVal) override;
  HRESULT put_Language(LanguageConstants newVal) override;

 private:
  LanguageConstants language_ = zemDefaultLanguage;
  bool reload_ = true;
  ComPtr<CUICategories> categories_;
  std::shared_ptr<const CLanguageLibrary> library_;
  std::string folder_;
};

}  // namespace pelui
