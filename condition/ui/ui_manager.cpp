/*
 * Serves the menu texts, numbers and toolbar bitmaps of a condition editor's operations as COM
 * objects in a chosen language. When a reload is due, the manager reads a language file and fills
 * the category collection; each category makes its item collection on first request. Items copy
 * their texts when they are made, while a category shares ownership of the language library for
 * later item and bitmap requests. Changing the language invalidates the collection, its categories
 * and their items, so that objects a client still holds answer with an error. The dispatch tables
 * route calls by name or id to the same getters.
 */
#include "condition/ui/ui_manager.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/com/enumerators.h"
#include "platform/registry/registry.h"

namespace pelui {

using tk::com::DispCall;
using tk::com::DispMember;
using tk::com::IidOf;
using tk::com::Variant;

namespace {

constexpr std::string_view kUiLanguageFilePattern = "peluires{}.xml";
constexpr const char* kUiLanguagesKey = "Software\\Korvath\\Ovrin\\2.0\\General\\Languages";
constexpr const char* kUiLangExtensionsKey = "Software\\Korvath\\Ovrin\\2.0\\General\\LangExtensions";
// Texts are taken into a buffer of this many characters, its end included.
constexpr int kUiTextBuffer = 261;

struct UiCategoryEntry {
  CategoryConstants type;
  UINT menuText;
  UINT statusText;
  UINT bitmap;
};
// CUICategories::Fill takes row i for slot i, so the order here is the order clients see, and
// there must be a row for each slot of the collection.
constexpr UiCategoryEntry kUiCategoryTable[] = {
    {zemCategoryKOP, 500, 501, 206},
    {zemCategoryFUP, 600, 601, 205},
};

// Strings of an item: menu text at the base, then status-bar text,
// shortcut and tooltip.
struct UiItemEntry {
  UIItemConstants type;
  // Also the base of the help id: command 3 has help id 1003.
  LONG command;
  // Position within the item's own category, counted from 0.
  LONG toolbarIndex;
  UINT stringBase;
};
// Rows are found by type, so their order is free. Each string base needs four consecutive ids: for
// zemKOPCompareItem 520 is the menu text, 521 the status-bar text, 522 the shortcut and 523 the
// tooltip.
constexpr UiItemEntry kUiItemTable[] = {
    {zemKOPContactItem, 1, 0, 510},   {zemKOPCompareItem, 3, 2, 520},      {zemKOPStartItem, 4, 3, 530},
    {zemKOPOpenItem, 2, 1, 540},      {zemKOPCloseItem, 5, 4, 550},        {zemKOPTargetItem, 6, 5, 560},
    {zemFUPAndBoxItem, 17, 0, 610},   {zemFUPOrBoxItem, 18, 1, 620},       {zemFUPAssignItem, 22, 5, 630},
    {zemFUPBinEntryItem, 19, 3, 640}, {zemFUPNotBinEntryItem, 20, 4, 650}, {zemFUPCompareItem, 21, 2, 660},
};
constexpr LONG kUiHelpBase = 1000;

// The classes here that report errors all do so under the manager's CLSID; the IID tells whose
// call failed.
HRESULT UiError(std::string_view text, REFIID iid, HRESULT hr) {
  return tk::com::ReportError(CLSID_UIManager, text, iid, hr);
}

// The text of `id` as the language library gives it: cut to the buffer.
bool UiLoadText(const CLanguageLibrary& library, UINT id, std::string& out) {
  const auto found = library.strings.find(id);
  // A missing id is a failure, not an empty text; the Init methods then refuse the whole object.
  if (found == library.strings.end()) return false;
  const std::string& text = found->second;
  // Keeps at most 260 bytes, then steps back while the first byte cut off is a UTF-8 continuation
  // byte. A two-byte letter at offsets 259 and 260 is thus dropped whole, and 259 bytes remain.
  std::size_t size = std::min<std::size_t>(text.size(), kUiTextBuffer - 1);
  while (size > 0 && size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  out.assign(text, 0, size);
  return true;
}

HRESULT UiCopyText(const std::string& text, BSTR* out) {
  *out = tk::com::Utf8ToBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The candidate letter of a language constant.
char UiLetterOfLanguage(LONG language) {
  // The reverse of LanguageOfLetter, so a new language has to go into both. Zero stands for no
  // letter and is skipped by LoadLanguageLibrary.
  switch (language) {
    case zemGerman:
      return 'A';
    case zemEnglish:
      return 'B';
    case zemItalian:
      return 'E';
    case zemFrench:
      return 'C';
    case zemSpanish:
      return 'D';
    default:
      return '\0';
  }
}

bool UiReadRegistryText(const char* keyName, const char* valueName, std::string& out) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char data[kUiTextBuffer] = {};
  // One byte less than the buffer is offered, so the zero-filled array stays terminated whatever
  // is read. A longer value makes the query fail and counts as missing.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  // Only text values are taken; variables in a REG_EXPAND_SZ value are not expanded here.
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  out.assign(data, std::min<std::size_t>(size, sizeof data - 1));
  // The reported size may count the stored terminator. A value "B" stored with its zero gives size
  // 2, and this cuts the string back to length 1.
  out.resize(std::char_traits<char>::length(out.c_str()));
  return true;
}

template <class T>
DispMember<T> UiGetter(const char* name, DISPID id, HRESULT (T::*get)(BSTR*)) {
  return {name, id, DISPATCH_PROPERTYGET, {}, [get](T& self, DispCall& call) {
            BSTR text = nullptr;
            const HRESULT hr = (self.*get)(&text);
            if (SUCCEEDED(hr)) {
              // The result takes over the getter's BSTR as it is, so nothing is freed here.
              call.result.vt = VT_BSTR;
              call.result.bstrVal = text;
            }
            return hr;
          }};
}

template <class T, class N>
DispMember<T> UiGetter(const char* name, DISPID id, HRESULT (T::*get)(N*)) {
  return {name, id, DISPATCH_PROPERTYGET, {}, [get](T& self, DispCall& call) {
            N value{};
            const HRESULT hr = (self.*get)(&value);
            // LONG, SHORT and the enumerations all travel as one integer variant type.
            if (SUCCEEDED(hr)) call.result = Variant(static_cast<int>(value));
            return hr;
          }};
}

// The object a getter answered, as the call's result.
template <class I>
HRESULT UiObjectResult(HRESULT hr, I* object, DispCall& call) {
  // A getter can succeed without an object, as _NewEnum does with S_FALSE for an empty collection.
  // The result is then left as it was.
  if (!object) return hr;
  if constexpr (std::is_same_v<I, IUnknown>)
    call.result = Variant(object);
  else
    call.result = Variant(static_cast<IDispatch*>(object));
  // Gives back the reference the getter handed out; the variant has to hold one of its own by now.
  object->Release();
  return hr;
}

template <class T, class I>
DispMember<T> UiObjectGetter(const char* name, DISPID id, HRESULT (T::*get)(I**)) {
  return {name, id, DISPATCH_PROPERTYGET, {}, [get](T& self, DispCall& call) {
            I* object = nullptr;
            const HRESULT hr = (self.*get)(&object);
            return UiObjectResult(hr, object, call);
          }};
}

// A collection's Item (1-based index).
template <class T, class I>
DispMember<T> UiIndexGetter(HRESULT (T::*get)(LONG, I**)) {
  // The handler reads lVal directly, which goes with the single VT_I4 argument declared here.
  return {"Item", dispidCollectionItem, DISPATCH_PROPERTYGET, {VT_I4}, [get](T& self, DispCall& call) {
            I* object = nullptr;
            const HRESULT hr = (self.*get)(call.args[0].lVal, &object);
            return UiObjectResult(hr, object, call);
          }};
}

// Item of a collection of `I` objects held in `slots`.
template <class I, class Slots>
HRESULT UiCollectionItem(const Slots& slots, LONG count, bool invalid, LONG index, I** out,
                         REFIID collectionIid, const char* notFound, const char* queryFailed) {
  if (!out) return UiError("Null pointer assignment!", collectionIid, E_POINTER);
  *out = nullptr;
  if (invalid) return UiError("Object invalid!", collectionIid, E_FAIL);
  // With a count of 2, indexes 1 and 2 reach slots 0 and 1. An empty collection refuses every
  // index.
  if (index < 1 || index > count) return UiError("Invalid index!", collectionIid, E_INVALIDARG);
  const auto& slot = slots[static_cast<std::size_t>(index - 1)];
  if (!slot) return UiError(notFound, collectionIid, E_FAIL);
  // The query gives the caller a reference of its own, independent of the slot's.
  const HRESULT hr = slot->QueryInterface(IidOf<I>(), reinterpret_cast<void**>(out));
  if (FAILED(hr)) return UiError(queryFailed, collectionIid, hr);
  return S_OK;
}

// Count, Item and _NewEnum of a collection.
template <class T>
const std::vector<DispMember<T>>& UiCollectionMembers() {
  // Built once for each collection type and never destroyed, so the returned reference stays good
  // even while other statics are being torn down.
  static const std::vector<DispMember<T>>& table = *new std::vector<DispMember<T>>{
      UiGetter<T, LONG>("Count", dispidCollectionCount, &T::get_Count),
      UiIndexGetter(&T::get_Item),
      UiObjectGetter<T, IUnknown>("_NewEnum", DISPID_NEWENUM, &T::get__NewEnum),
  };
  return table;
}

}  // namespace

// ---- the language library ------------------------------------------------------------

LONG LanguageOfLetter(char letter) {
  // Only capitals are known; any other letter gives the default language.
  switch (letter) {
    case 'A':
      return zemGerman;
    case 'B':
      return zemEnglish;
    case 'C':
      return zemFrench;
    case 'D':
      return zemSpanish;
    case 'E':
      return zemItalian;
    default:
      return zemDefaultLanguage;
  }
}

char HostLanguageLetter() {
  try {
    // Two steps: the value "Current" holds the name of a language, and that name is in turn the
    // name of a value under the second key. The first character found there is the letter. A
    // missing or empty value at either step gives zero.
    std::string language, extension;
    if (!UiReadRegistryText(kUiLanguagesKey, "Current", language) || language.empty()) return '\0';
    if (!UiReadRegistryText(kUiLangExtensionsKey, language.c_str(), extension) || extension.empty())
      return '\0';
    return extension.front();
  } catch (const std::bad_alloc&) {
    return '\0';
  }
}

std::string ModuleFolder() {
  Dl_info info{};
  // dladdr finds the module that contains this very function, so the folder is that of the library
  // and not of the program that loaded it. The reported path may be relative, hence the call to
  // absolute. An empty string means it was not found.
  if (::dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) == 0 || !info.dli_fname) return {};
  return std::filesystem::absolute(info.dli_fname).parent_path().string();
}

std::shared_ptr<const CLanguageLibrary> LoadLanguageLibrary(const std::string& folder, LONG language,
                                                            char hostLetter) {
  const char own = language == zemDefaultLanguage ? hostLetter : UiLetterOfLanguage(language);
  // The wanted language comes first, then the host's, then the fixed order. Italian on a host with
  // letter B tries E, B, A, B, C, D, E; a repeated letter only repeats a failed attempt.
  const char candidates[] = {own, hostLetter, 'A', 'B', 'C', 'D', 'E'};
  for (const char letter : candidates) {
    if (letter == '\0') continue;
    // File names use the small letter, while library->letter keeps the candidate as listed,
    // because LanguageOfLetter compares with capitals.
    const char fileLetter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    // The host letter is read from the registry and can be any character, so it is checked before
    // it becomes part of a file name.
    if (!tk::resources::IsLanguageLetter(fileLetter)) continue;
    const std::string path =
        (std::filesystem::path(folder) / tk::resources::ResourceFileName(fileLetter, kUiLanguageFilePattern))
            .string();
    std::optional<tk::resources::StringTable> strings = tk::resources::ReadResourceFile(path, fileLetter);
    // An unreadable file is no error in itself; the next candidate gets its turn, and null is
    // returned only when none can be read.
    if (!strings) continue;
    auto library = std::make_shared<CLanguageLibrary>();
    library->strings = std::move(*strings);
    library->folder = folder;
    library->letter = letter;
    return library;
  }
  return nullptr;
}

// ---- item -------------------------------------------------------------------------------

HRESULT CUIItem::Init(UIItemConstants type, const CLanguageLibrary& library) {
  for (const UiItemEntry& entry : kUiItemTable) {
    if (entry.type != type) continue;
    // The numbers and the type are set only once all four texts are there. One missing text gives
    // E_FAIL, a type without a row E_INVALIDARG.
    if (!UiLoadText(library, entry.stringBase, menu_) ||
        !UiLoadText(library, entry.stringBase + 1, status_) ||
        !UiLoadText(library, entry.stringBase + 2, shortcut_) ||
        !UiLoadText(library, entry.stringBase + 3, tooltip_))
      return E_FAIL;
    commandId_ = entry.command;
    toolbarIndex_ = entry.toolbarIndex;
    type_ = type;
    return S_OK;
  }
  return E_INVALIDARG;
}

HRESULT CUIItem::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IidOf<IUIItem>() ? S_OK : S_FALSE; }

HRESULT CUIItem::Text(const std::string& text, BSTR* pVal) {
  if (!pVal) return UiError("Null pointer assignment!", IidOf<IUIItem>(), E_POINTER);
  *pVal = nullptr;
  // Invalid items still hold their texts but no longer give them out, since they belong to a
  // language that has been replaced.
  if (invalid_) return UiError("Object invalid!", IidOf<IUIItem>(), E_FAIL);
  return UiCopyText(text, pVal);
}

HRESULT CUIItem::Number(LONG value, LONG* pVal) {
  if (!pVal) return UiError("Null pointer assignment!", IidOf<IUIItem>(), E_POINTER);
  // Unlike Text, this leaves the caller's variable untouched for an invalid item.
  if (invalid_) return UiError("Object invalid!", IidOf<IUIItem>(), E_FAIL);
  *pVal = value;
  return S_OK;
}

HRESULT CUIItem::get_MenuText(BSTR* pVal) { return Text(menu_, pVal); }
HRESULT CUIItem::get_StatusBarText(BSTR* pVal) { return Text(status_, pVal); }
HRESULT CUIItem::get_ShortCut(BSTR* pVal) { return Text(shortcut_, pVal); }
HRESULT CUIItem::get_ToolTipText(BSTR* pVal) { return Text(tooltip_, pVal); }
HRESULT CUIItem::get_CommandID(LONG* pVal) { return Number(commandId_, pVal); }
HRESULT CUIItem::get_ToolBarIndex(LONG* pVal) { return Number(toolbarIndex_, pVal); }
// Derived on each call: command 22 gives help id 1022.
HRESULT CUIItem::get_HelpID(LONG* pVal) { return Number(commandId_ + kUiHelpBase, pVal); }
HRESULT CUIItem::get_Type(UIItemConstants* pVal) {
  LONG type = 0;
  // Passing null on lets Number report the missing pointer. The local LONG avoids writing through
  // an enumeration pointer as if it were a LONG pointer, and *pVal is touched only after success
  // has shown it is not null.
  const HRESULT hr = Number(type_, pVal ? &type : nullptr);
  if (SUCCEEDED(hr)) *pVal = static_cast<UIItemConstants>(type);
  return hr;
}

const std::vector<DispMember<CUIItem>>& CUIItem::DispatchMembers() {
  static const std::vector<DispMember<CUIItem>>& table = *new std::vector<DispMember<CUIItem>>{
      UiGetter<CUIItem>("MenuText", dispidItemMenuText, &CUIItem::get_MenuText),
      UiGetter<CUIItem>("StatusBarText", dispidItemStatusBarText, &CUIItem::get_StatusBarText),
      UiGetter<CUIItem, LONG>("CommandID", dispidItemCommandID, &CUIItem::get_CommandID),
      UiGetter<CUIItem, LONG>("ToolBarIndex", dispidItemToolBarIndex, &CUIItem::get_ToolBarIndex),
      UiGetter<CUIItem>("ShortCut", dispidItemShortCut, &CUIItem::get_ShortCut),
      UiGetter<CUIItem, LONG>("HelpID", dispidItemHelpID, &CUIItem::get_HelpID),
      UiGetter<CUIItem>("ToolTipText", dispidItemToolTipText, &CUIItem::get_ToolTipText),
      UiGetter<CUIItem, UIItemConstants>("Type", dispidItemType, &CUIItem::get_Type),
  };
  return table;
}

// ---- collections ---------------------------------------------------------------------------

template <class Derived, class ICollection, class Entry, std::size_t N>
HRESULT CUICollection<Derived, ICollection, Entry, N>::FillWith(
    const std::function<HRESULT(std::size_t, Entry&)>& init) {
  // A filled collection is left as it is; S_FALSE tells the caller that nothing was done.
  if (count_ > 0) return S_FALSE;
  try {
    for (std::size_t i = 0; i < N; ++i) {
      ComPtr<Entry> entry = tk::com::MakeComObject<Entry>();
      const HRESULT hr = init(i, *entry.Get());
      if (FAILED(hr)) {
        // One failed entry spoils the whole collection: the entries made so far are invalidated
        // and released, and the collection itself stays invalid. The caller has to make a new one
        // to try again.
        Invalidate();
        return hr;
      }
      slots_[i] = std::move(entry);
    }
  } catch (const std::bad_alloc&) {
    Invalidate();
    return E_OUTOFMEMORY;
  }
  // The count is set last, so it is either 0 or N and never covers an empty slot.
  count_ = static_cast<LONG>(N);
  return S_OK;
}

template <class Derived, class ICollection, class Entry, std::size_t N>
void CUICollection<Derived, ICollection, Entry, N>::Invalidate() {
  invalid_ = true;
  for (ComPtr<Entry>& entry : slots_) {
    // A client may hold its own reference to an entry, so releasing ours is not enough; the entry
    // must be told to refuse calls. For a category this goes on down to its items.
    if (entry) entry->Invalidate();
    entry.Reset();
  }
  count_ = 0;
}

template <class Derived, class ICollection, class Entry, std::size_t N>
HRESULT CUICollection<Derived, ICollection, Entry, N>::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IidOf<ICollection>() ? S_OK : S_FALSE;
}

template <class Derived, class ICollection, class Entry, std::size_t N>
HRESULT CUICollection<Derived, ICollection, Entry, N>::get_Count(LONG* pVal) {
  if (!pVal) return UiError("Null pointer assignment!", IidOf<ICollection>(), E_POINTER);
  if (invalid_) return UiError("Object invalid!", IidOf<ICollection>(), E_FAIL);
  *pVal = count_;
  return S_OK;
}

template <class Derived, class ICollection, class Entry, std::size_t N>
HRESULT CUICollection<Derived, ICollection, Entry, N>::get__NewEnum(IUnknown** ppEnum) {
  if (!ppEnum) return UiError("Null pointer assignment!", IidOf<ICollection>(), E_POINTER);
  *ppEnum = nullptr;
  if (invalid_) return UiError("Object invalid!", IidOf<ICollection>(), E_FAIL);
  // The out pointer is already null here, so an empty collection gives S_FALSE and no enumerator.
  if (count_ == 0) return S_FALSE;
  ComPtr<IEnumVARIANT> entries;
  try {
    // The enumerator walks its own list of references. It keeps running after the collection is
    // invalidated, but the entries it then yields answer with errors.
    std::vector<Variant> copies;
    for (LONG i = 0; i < count_; ++i)
      copies.emplace_back(static_cast<IDispatch*>(slots_[static_cast<std::size_t>(i)].Get()));
    if (FAILED(tk::com::CreateEnumVariant(std::move(copies), &entries)))
      return UiError("Out of memory!", IidOf<ICollection>(), E_OUTOFMEMORY);
  } catch (const std::bad_alloc&) {
    return UiError("Out of memory!", IidOf<ICollection>(), E_OUTOFMEMORY);
  }
  // The query takes the caller's reference; the local one is released on return.
  const HRESULT hr = entries->QueryInterface(IidOf<IUnknown>(), reinterpret_cast<void**>(ppEnum));
  if (FAILED(hr)) return UiError("Failed to query IUnknown!", IidOf<ICollection>(), hr);
  return S_OK;
}

// The member bodies are in this source file and not in the header, so each collection in use must
// be instantiated here. Both categories share the first instantiation and so have the same number
// of items.
template class CUICollection<CUIItems, IUIItems, CUIItem, zemcnKOPUIItems>;
template class CUICollection<CUICategories, IUICategories, CUICategory, zemcnCategories>;

// ---- items --------------------------------------------------------------------------------

HRESULT CUIItems::Fill(CategoryConstants type, const CLanguageLibrary& library) {
  if (count_ > 0) return S_FALSE;
  // Checked before FillWith, because a failure in there would invalidate the collection.
  if (type != zemCategoryKOP && type != zemCategoryFUP) return E_INVALIDARG;
  // Item i has the type first + i. The constants of a category must therefore be consecutive, and
  // their order is the order of the items. A constant without a row in kUiItemTable makes the
  // whole fill fail.
  const int first = type == zemCategoryKOP ? zemKOPContactItem : zemFUPAndBoxItem;
  return FillWith([&](std::size_t i, CUIItem& item) {
    return item.Init(static_cast<UIItemConstants>(first + static_cast<int>(i)), library);
  });
}

HRESULT CUIItems::get_Item(LONG Index, IUIItem** ppItem) {
  return UiCollectionItem(slots_, count_, invalid_, Index, ppItem, IidOf<IUIItems>(),
                          "Cannont retrieve UIItem object!", "Failed to query IUIItem!");
}

const std::vector<DispMember<CUIItems>>& CUIItems::DispatchMembers() {
  return UiCollectionMembers<CUIItems>();
}

// ---- category ---------------------------------------------------------------------------

HRESULT CUICategory::Init(CategoryConstants type, std::shared_ptr<const CLanguageLibrary> library) {
  for (const UiCategoryEntry& entry : kUiCategoryTable) {
    if (entry.type != type) continue;
    // A null library and a missing text fail alike. The library is stored only after both texts
    // are loaded.
    if (!library || !UiLoadText(*library, entry.menuText, menu_) ||
        !UiLoadText(*library, entry.statusText, status_))
      return E_FAIL;
    bitmapId_ = entry.bitmap;
    type_ = type;
    // Held for later: get_UIItems and get_ToolBarBitmap need it long after Init, even when the
    // manager has let go of it.
    library_ = std::move(library);
    return S_OK;
  }
  return E_INVALIDARG;
}

void CUICategory::Invalidate() {
  invalid_ = true;
  // No items exist if the client never asked for them. Those that do exist may be held elsewhere
  // and must be told before our reference goes.
  if (items_) items_->Invalidate();
  items_.Reset();
}

HRESULT CUICategory::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IidOf<IUICategory>() ? S_OK : S_FALSE;
}

// Returns from the calling method, so it fits only HRESULT methods of CUICategory. The pointer is
// tested before the invalid flag, and nothing is written to it.
#define PELUI_CATEGORY_CHECK(out)                                                            \
  do {                                                                                       \
    if (!(out)) return UiError("Null pointer assignment!", IidOf<IUICategory>(), E_POINTER); \
    if (invalid_) return UiError("Object invalid!", IidOf<IUICategory>(), E_FAIL);           \
  } while (false)

HRESULT CUICategory::get_MenuText(BSTR* pVal) {
  PELUI_CATEGORY_CHECK(pVal);
  return UiCopyText(menu_, pVal);
}
HRESULT CUICategory::get_StatusBarText(BSTR* pVal) {
  PELUI_CATEGORY_CHECK(pVal);
  return UiCopyText(status_, pVal);
}
HRESULT CUICategory::get_HelpID(LONG* pVal) {
  PELUI_CATEGORY_CHECK(pVal);
  *pVal = commandId_ + kUiHelpBase;
  return S_OK;
}
HRESULT CUICategory::get_CommandID(LONG* pVal) {
  PELUI_CATEGORY_CHECK(pVal);
  *pVal = commandId_;
  return S_OK;
}
HRESULT CUICategory::get_Type(CategoryConstants* pVal) {
  PELUI_CATEGORY_CHECK(pVal);
  *pVal = type_;
  return S_OK;
}

HRESULT CUICategory::get_UIItems(IUIItems** ppItems) {
  // Cleared ahead of the check, because the check may return early for an invalid category and
  // would leave the caller's pointer unset.
  if (ppItems) *ppItems = nullptr;
  PELUI_CATEGORY_CHECK(ppItems);
  // Made on the first request and kept, so later requests get the same collection.
  if (!items_) {
    ComPtr<CUIItems> items;
    try {
      items = tk::com::MakeComObject<CUIItems>();
    } catch (const std::bad_alloc&) {
      return UiError("Creation of IUIItems failed!", IidOf<IUICategory>(), E_OUTOFMEMORY);
    }
    const HRESULT hr = library_ ? items->Fill(type_, *library_) : E_FAIL;
    // The collection is still only in the local pointer, so a failed fill drops it and the next
    // call starts afresh.
    if (FAILED(hr)) return UiError("Initialization of IUIItems faild!", IidOf<IUICategory>(), hr);
    items_ = std::move(items);
  }
  const HRESULT hr = items_->QueryInterface(IidOf<IUIItems>(), reinterpret_cast<void**>(ppItems));
  if (FAILED(hr)) return UiError("Failed to query IUIItems!", IidOf<IUICategory>(), hr);
  return S_OK;
}

// The language files carry the bitmaps as PNG beside them.
HRESULT CUICategory::get_ToolBarBitmap(IDispatch** ppPicture) {
  if (ppPicture) *ppPicture = nullptr;
  PELUI_CATEGORY_CHECK(ppPicture);
  // Bitmap number 206 gives bitmap206.png in the folder of the language file.
  const std::filesystem::path png = std::filesystem::path(library_ ? library_->folder : std::string()) /
                                    ("bitmap" + std::to_string(bitmapId_) + ".png");
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined counts as no
  // file.
  if (bitmapId_ == 0 || !library_ || !std::filesystem::is_regular_file(png, error))
    return UiError("Cannot retrieve bitmap resource!", IidOf<IUICategory>(), E_FAIL);
  // Nothing is cached: each call reads the file again and makes a new picture. Detach then hands
  // the only reference to the caller.
  ComPtr<CPicture> picture = tk::com::MakeComObject<CPicture>();
  if (!picture || !picture->Load(png.string()))
    return UiError("Cannot create picture object!", IidOf<IUICategory>(), E_FAIL);
  *ppPicture = picture.Detach();
  return S_OK;
}

// ---- CPicture -------------------------------------------------------------------------------

namespace {
// Hundredths of a millimetre of a pixel at 96 pixels an inch.
LONG HiMetric(LONG pixels) { return pixels * 2540 / 96; }
// Keeps the null check in one place for the picture's getters, which answer a plain E_POINTER
// without error information.
template <class T>
HRESULT Answer(T value, T* out) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}
}  // namespace

bool CPicture::Load(const std::string& pngFile) {
  // A file that cannot be opened yields no bytes and fails the size check below.
  std::ifstream in(pngFile, std::ios::binary);
  std::vector<BYTE> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The signature, then the header chunk with the width and the height.
  static constexpr BYTE kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 33 bytes are the 8 of the signature and the 25 of the header chunk: length 4, type 4, data 13,
  // checksum 4. The type is therefore at offset 12, the width at 16 and the height at 20.
  if (data.size() < 33 || !std::equal(std::begin(kSignature), std::end(kSignature), data.begin()) ||
      std::string_view(reinterpret_cast<const char*>(data.data()) + 12, 4) != "IHDR")
    return false;
  // PNG numbers have the high byte first: the bytes 0, 0, 1, 32 read as 288.
  auto number = [&](std::size_t at) {
    return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
           static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
  };
  const uint32_t width = number(16), height = number(20);
  // The limit of 32767 keeps the casts to LONG and the product in HiMetric within 32 bits.
  if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) return false;
  width_ = static_cast<LONG>(width);
  height_ = static_cast<LONG>(height);
  // Members change only after all checks, so a refused file leaves the picture as it was. The
  // bytes are moved, not copied.
  png_ = std::move(data);
  // Handles are plain running numbers from 1, shared by all pictures; the atomic counter keeps
  // them distinct when pictures load on several threads.
  static std::atomic<LONG> next{0};
  handle_ = ++next;
  return true;
}

HRESULT CPicture::get_Handle(LONG* pVal) { return Answer(handle_, pVal); }
HRESULT CPicture::get_hPal(LONG* pVal) { return Answer(LONG{0}, pVal); }
// A bitmap.
HRESULT CPicture::get_Type(SHORT* pVal) { return Answer(SHORT{1}, pVal); }
// 16 pixels give 16 * 2540 / 96 = 423, the fraction being cut off.
HRESULT CPicture::get_Width(LONG* pVal) { return Answer(HiMetric(width_), pVal); }
HRESULT CPicture::get_Height(LONG* pVal) { return Answer(HiMetric(height_), pVal); }

const std::vector<DispMember<CPicture>>& CPicture::DispatchMembers() {
  static const std::vector<DispMember<CPicture>>& table = *new std::vector<DispMember<CPicture>>{
      UiGetter<CPicture, LONG>("Handle", dispidPictureHandle, &CPicture::get_Handle),
      UiGetter<CPicture, LONG>("hPal", dispidPictureHPal, &CPicture::get_hPal),
      UiGetter<CPicture, SHORT>("Type", dispidPictureType, &CPicture::get_Type),
      UiGetter<CPicture, LONG>("Width", dispidPictureWidth, &CPicture::get_Width),
      UiGetter<CPicture, LONG>("Height", dispidPictureHeight, &CPicture::get_Height),
  };
  return table;
}

#undef PELUI_CATEGORY_CHECK

const std::vector<DispMember<CUICategory>>& CUICategory::DispatchMembers() {
  static const std::vector<DispMember<CUICategory>>& table = *new std::vector<DispMember<CUICategory>>{
      UiGetter<CUICategory>("MenuText", dispidCategoryMenuText, &CUICategory::get_MenuText),
      UiGetter<CUICategory>("StatusBarText", dispidCategoryStatusBarText, &CUICategory::get_StatusBarText),
      UiGetter<CUICategory, LONG>("HelpID", dispidCategoryHelpID, &CUICategory::get_HelpID),
      UiObjectGetter<CUICategory, IUIItems>("UIItems", dispidCategoryUIItems, &CUICategory::get_UIItems),
      UiObjectGetter<CUICategory, IDispatch>("ToolBarBitmap", dispidCategoryToolBarBitmap,
                                             &CUICategory::get_ToolBarBitmap),
      UiGetter<CUICategory, LONG>("CommandID", dispidCategoryCommandID, &CUICategory::get_CommandID),
      UiGetter<CUICategory, CategoryConstants>("Type", dispidCategoryType, &CUICategory::get_Type),
  };
  return table;
}

// ---- categories -------------------------------------------------------------------------

HRESULT CUICategories::Fill(const std::shared_ptr<const CLanguageLibrary>& library) {
  // Slot i takes its type from row i of the table. All categories share the one library by
  // reference count.
  return FillWith(
      [&](std::size_t i, CUICategory& category) { return category.Init(kUiCategoryTable[i].type, library); });
}

HRESULT CUICategories::get_Item(LONG Index, IUICategory** ppCategory) {
  return UiCollectionItem(slots_, count_, invalid_, Index, ppCategory, IidOf<IUICategories>(),
                          "Category not found!", "Failed to query IUICategory!");
}

const std::vector<DispMember<CUICategories>>& CUICategories::DispatchMembers() {
  return UiCollectionMembers<CUICategories>();
}

// ---- manager ------------------------------------------------------------------------------

HRESULT CUIManager::Create(REFIID riid, void** ppv) noexcept {
  return tk::com::CreateComObjectFor<CUIManager>(riid, ppv);
}

// The folder is determined once here and serves each later load.
CUIManager::CUIManager() : folder_(ModuleFolder()) {}

// Categories and items a client still holds stay valid: they keep the
// language file they were made from.
CUIManager::~CUIManager() = default;

HRESULT CUIManager::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IidOf<IUIManager>() ? S_OK : S_FALSE;
}

HRESULT CUIManager::get_UICategories(IUICategories** ppCategories) {
  if (!ppCategories) return UiError("Null pointer assignment!", IidOf<IUIManager>(), E_POINTER);
  *ppCategories = nullptr;
  if (reload_) {
    // put_Language drops the collection whenever it asks for a reload, so finding both set means
    // the manager's state is broken.
    if (categories_) return UiError("Internal error!", IidOf<IUIManager>(), E_FAIL);
    std::shared_ptr<const CLanguageLibrary> library;
    try {
      library = LoadLanguageLibrary(folder_, language_, HostLanguageLetter());
    } catch (const std::bad_alloc&) {
      // Running out of memory is treated like finding no language file: both end in the error
      // below.
      library.reset();
    }
    if (!library) return UiError("Loading of resource dll failed!", IidOf<IUIManager>(), E_FAIL);
    ComPtr<CUICategories> categories;
    try {
      categories = tk::com::MakeComObject<CUICategories>();
    } catch (const std::bad_alloc&) {
      return UiError("Creation of category collection failed!", IidOf<IUIManager>(), E_OUTOFMEMORY);
    }
    const HRESULT hr = categories->Fill(library);
    // A collection that could not be filled is dropped, so that the next
    // call tries again.
    if (FAILED(hr)) return UiError("Initialization of category collection failed!", IidOf<IUIManager>(), hr);
    // The new state is taken over only after the fill has succeeded. Until then library, language
    // and reload flag are as before, which is what makes another attempt possible.
    library_ = std::move(library);
    // Records the language that was really loaded. If Italian was asked for but only the English
    // file could be read, get_Language answers English from here on, and asking for Italian again
    // counts as a change.
    language_ = static_cast<LanguageConstants>(LanguageOfLetter(library_->letter));
    categories_ = std::move(categories);
    reload_ = false;
  }
  if (!categories_) return UiError("Internal error!", IidOf<IUIManager>(), E_FAIL);
  const HRESULT hr =
      categories_->QueryInterface(IidOf<IUICategories>(), reinterpret_cast<void**>(ppCategories));
  if (FAILED(hr)) return UiError("Failed to query IUICategories!", IidOf<IUIManager>(), hr);
  return S_OK;
}

// Before a load this is the language asked for, afterwards the one that was found.
HRESULT CUIManager::get_Language(LanguageConstants* pVal) {
  if (!pVal) return UiError("Null pointer assignment!", IidOf<IUIManager>(), E_POINTER);
  *pVal = language_;
  return S_OK;
}

HRESULT CUIManager::put_Language(LanguageConstants newVal) {
  if (newVal < zemDefaultLanguage || newVal > zemSpanish)
    return UiError("Invalid language constant!", IidOf<IUIManager>(), E_INVALIDARG);
  // Setting the current language again keeps the collection, so objects held by clients stay
  // usable.
  if (newVal == language_) return S_OK;
  language_ = newVal;
  // Only marks the reload; the file is read by the next get_UICategories. A language without a
  // file is therefore accepted here and replaced by a fallback there.
  reload_ = true;
  // Invalidation comes before the release, since clients may hold references that outlive the
  // manager's own.
  if (categories_) categories_->Invalidate();
  categories_.Reset();
  library_.reset();
  return S_OK;
}

const std::vector<DispMember<CUIManager>>& CUIManager::DispatchMembers() {
  // "Language" has two entries with the same name and id, told apart by their get and put flags.
  static const std::vector<DispMember<CUIManager>>& table = *new std::vector<DispMember<CUIManager>>{
      UiObjectGetter<CUIManager, IUICategories>("UICategories", dispidUICategories,
                                                &CUIManager::get_UICategories),
      UiGetter<CUIManager, LanguageConstants>("Language", dispidLanguage, &CUIManager::get_Language),
      {"Language",
       dispidLanguage,
       DISPATCH_PROPERTYPUT,
       {VT_I4},
       [](CUIManager& self, DispCall& call) {
         // The cast accepts any integer; put_Language does the range check.
         return self.put_Language(static_cast<LanguageConstants>(call.args[0].lVal));
       }},
  };
  return table;
}

}  // namespace pelui
