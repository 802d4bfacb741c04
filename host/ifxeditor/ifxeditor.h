// The block-interface editor's object model: the interface object, its
// items, collections, the document object, the symbol access object, the
// error collection and the outgoing events. Shared by the server library and
// its callers (the compiler's interface link).
//
// Callers know the calls by their position in the method table (the first own
// method of a dual interface is position 7). Our interfaces name the methods;
// the tables below say which position each one answers.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/com/com.h"

// Item kinds.
constexpr LONG IFX_KIND_ROOT = 1300;
constexpr LONG IFX_KIND_INPUT = 1311;
constexpr LONG IFX_KIND_OUTPUT = 1321;
constexpr LONG IFX_KIND_INOUT = 1331;
constexpr LONG IFX_KIND_STATIC = 1341;
constexpr LONG IFX_KIND_TEMP = 1352;
constexpr LONG IFX_KIND_BOOL = 1;        // a BOOL variable (also the kind of a new item)
constexpr LONG IFX_KIND_ELEMENTARY = 3;  // another elementary type
constexpr LONG IFX_KIND_STRUCT = 4;      // STRUCT
constexpr LONG IFX_KIND_END_STRUCT = 5;  // END_STRUCT marker (never stored)
constexpr LONG IFX_KIND_DECLREF = 17;    // a variable of a block or user type
constexpr LONG IFX_KIND_OBJECTS = 2000;  // the item of the editor's objects (position 77)
constexpr LONG IFX_KIND_DB = 2002;       // below it: the data blocks (each its own area from 0)
constexpr LONG IFX_KIND_FIXED1 = 15001;
constexpr LONG IFX_KIND_FIXED2 = 15002;
constexpr LONG IFX_KIND_FIXED4 = 15004;

// Edit, protection and property states.
constexpr LONG IFX_STATE_LOCKED = 2;
constexpr LONG IFX_STATE_FREE = 4;

// Properties of an item (property states).
constexpr LONG IFX_PROP_NAME = 0;
constexpr LONG IFX_PROP_TYPE = 1;
constexpr LONG IFX_PROP_ATTRIBUTE = 2;
constexpr LONG IFX_PROP_INITIAL = 3;
constexpr LONG IFX_PROP_COMMENT = 4;

// An item.
//
// | position | method              |
// |---|---|
// |  9 | get_EditState          |
// | 10 | put_EditState          |
// | 12 | get_Protection         |
// | 13 | put_Protection         |
// | 15 | get_Parent             |
// | 17 | get_Kind               |
// | 19 | get_Attribute          |
// | 20 | put_Attribute          |
// | 22 | get_Children           |
// | 23 | get_SectionKind        |
// | 24 | get_Name               |
// | 25 | put_Name               |
// | 26 | get_InitialValue       |
// | 27 | put_InitialValue       |
// | 28 | get_SymbolicText       |
// | 29 | put_Comment            |
// | 30 | get_Level              |
// | 33 | get_BitAddress         |
// | 45 | get_Position           |
// | 54 | DeleteChildren         |
// | 57 | InsertChild            |
// | 59 | SetType                |
// | 62 | ItemsOfKind            |
// | 63 | ItemsNamed             |
// | 65 | ChildCollection        |
// | 73 | get_HasMembers         |
// | 74 | get_ResolvedDecl       |
// | 84 | put_PropertyState      |
// | 85 | get_PropertyState      |
// get_Comment, get_TypeText and get_Id are our own additions.
struct IIfxItem : IDispatch {
  TK_COM_INTERFACE(IIfxItem, IDispatch, "{EAF479AF-9DCE-4CEE-A1AD-BDFF1E16C23A}")
  virtual HRESULT get_EditState(LONG* state) = 0;
  virtual HRESULT put_EditState(LONG state) = 0;
  virtual HRESULT get_Protection(LONG* state) = 0;
  virtual HRESULT put_Protection(LONG state) = 0;
  virtual HRESULT get_Parent(IDispatch** parent) = 0;  // null for a top item
  virtual HRESULT get_Kind(LONG* kind) = 0;
  virtual HRESULT get_Attribute(VARIANT* value) = 0;
  virtual HRESULT put_Attribute(VARIANT value) = 0;
  virtual HRESULT get_Children(IDispatch** collection) = 0;
  virtual HRESULT get_SectionKind(LONG* kind) = 0;  // 0 outside a section
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_InitialValue(VARIANT* value) = 0;  // VT_EMPTY when none
  virtual HRESULT put_InitialValue(VARIANT value) = 0;
  virtual HRESULT get_SymbolicText(BSTR* text) = 0;  // path of names from the data block
  virtual HRESULT put_Comment(BSTR text) = 0;
  virtual HRESULT get_Level(LONG* level) = 0;  // -1 detached, 0 section, 1 in a section, ...
  virtual HRESULT get_BitAddress(LONG* bits) = 0;
  virtual HRESULT get_Position(LONG* position) = 0;  // among its parent's children
  virtual HRESULT DeleteChildren(VARIANT items) = 0;  // VT_DISPATCH or VT_ARRAY|VT_DISPATCH
  virtual HRESULT InsertChild(LONG position, IIfxItem** item) = 0;  // -1: after the last
  virtual HRESULT SetType(VARIANT type, VARIANT reserved, LONG* result) = 0;  // text or kind
  virtual HRESULT ItemsOfKind(LONG mode, VARIANT kind, LONG reserved, IDispatch** collection) = 0;
  virtual HRESULT ItemsNamed(BSTR name, LONG flag, IDispatch** collection) = 0;
  virtual HRESULT ChildCollection(LONG mode, IDispatch** collection) = 0;
  virtual HRESULT get_HasMembers(LONG* has) = 0;
  virtual HRESULT get_ResolvedDecl(IIfxItem** decl) = 0;  // null when it cannot be resolved
  virtual HRESULT put_PropertyState(LONG property, LONG state) = 0;
  virtual HRESULT get_PropertyState(LONG property, LONG* state) = 0;
  // own
  virtual HRESULT get_Comment(BSTR* text) = 0;
  virtual HRESULT get_TypeText(BSTR* text) = 0;
  virtual HRESULT get_Id(LONG* id) = 0;
};

// The interface object.
//
// | position | method              |
// |---|---|
// | 10 | get_RootItem           |
// | 11 | get_Document           |
// | 15 | get_InputItems         |
// | 16 | get_OutputItems        |
// | 18 | get_StaticItems        |
// | 33 | CreateInterface        |
// | 39 | get_SymbolAccess       |
// | 41 | SetHostObject          |
// | 49 | get_Errors             |
// | 54 | ApplyMode              |
// | 55 | Discard                |
// | 59 | IsNameKnown            |
// | 65 | GetDeclarationText     |
// | 73 | Prepare                |
// | 75 | SetOption              |
// | 77 | get_ObjectsItem        |
// The User... methods are the edits of the window: each asks the sinks first
// (Can... events) and reports the done edit afterwards.
struct IIfxEditor : IDispatch {
  TK_COM_INTERFACE(IIfxEditor, IDispatch, "{3D1F6E52-7A40-4B8C-9E21-5C8A0F4B7D19}")
  virtual HRESULT get_RootItem(IIfxItem** root) = 0;  // null when there is no interface
  virtual HRESULT get_Document(IDispatch** document) = 0;
  virtual HRESULT get_InputItems(IDispatch** collection) = 0;
  virtual HRESULT get_OutputItems(IDispatch** collection) = 0;
  virtual HRESULT get_StaticItems(IDispatch** collection) = 0;
  virtual HRESULT CreateInterface(LONG mode) = 0;  // the root with its five sections
  virtual HRESULT get_SymbolAccess(IDispatch** access) = 0;
  virtual HRESULT SetHostObject(LONGLONG object) = 0;
  virtual HRESULT get_Errors(IDispatch** collection) = 0;
  virtual HRESULT ApplyMode(LONG mode, LONG* result) = 0;
  virtual HRESULT Discard() = 0;  // drops the interface
  virtual HRESULT IsNameKnown(BSTR name, LONG* known) = 0;
  virtual HRESULT GetDeclarationText(VARIANT full, BSTR* text) = 0;
  virtual HRESULT Prepare() = 0;
  virtual HRESULT SetOption(LONG option, LONG value, LONG* result) = 0;
  virtual HRESULT get_ObjectsItem(IIfxItem** item) = 0;
  // own
  virtual HRESULT get_HostObject(LONGLONG* object) = 0;
  virtual HRESULT AddError(VARIANT entry) = 0;
  virtual HRESULT UserInsert(IIfxItem* parent, LONG position, BSTR name, BSTR type, IIfxItem** item) = 0;
  virtual HRESULT UserDelete(IIfxItem* item) = 0;
  virtual HRESULT UserRename(IIfxItem* item, BSTR name) = 0;
  virtual HRESULT UserMove(IIfxItem* item, IIfxItem* target, LONG position) = 0;
  virtual HRESULT UserCommand(LONG value) = 0;
  virtual HRESULT UserAccessChange(LONG value) = 0;
  // S_OK done; S_FALSE refused (the refusal text and the sink's result are kept)
  virtual HRESULT get_LastRefusal(BSTR* text, LONG* result) = 0;
  // Changes the type of an item (asks CanChangeEx with kind 1, reports
  // Change with kind 1).
  virtual HRESULT UserSetType(IIfxItem* item, BSTR type) = 0;
  // The user asks for help (HelpRequest with the value).
  virtual HRESULT UserHelp(LONG value) = 0;
  // Replaces the items of the five sections with those of a declaration
  // text as GetDeclarationText writes it. An item named as one in the same
  // place now, or as one such a replacement or the user took out, is that
  // item again (with its id, attribute and states). E_INVALIDARG for a text
  // it cannot read (the interface is left as it was; *line and *message say
  // why), E_UNEXPECTED without an interface. No events.
  virtual HRESULT ReadDeclarationText(BSTR text, LONG* line, BSTR* message) = 0;
  // The interface was replaced (an undone or redone step): Change with
  // kind 0 for every item directly in a section, so that whoever follows
  // the interface looks at it anew.
  virtual HRESULT UserReplaced() = 0;
};

inline constexpr CLSID CLSID_IfxEditor = tk::com::MakeGuid("{759934F8-FB2D-478E-B025-6AFB5A690F4D}");
inline constexpr IID DIID_IfxEditorEvents = tk::com::MakeGuid("{890267EF-FA89-410C-84D0-D139A1C1FD8C}");
inline constexpr const char* kIfxEditorProgId = "Z9_Component_Interface_Editor_Server.Interface";

// Event ids of the outgoing interface.
enum IfxEventId : DISPID {
  IFXEV_CAN_INSERT = 1,
  IFXEV_CAN_DELETE = 2,
  IFXEV_CAN_CHANGE = 3,
  IFXEV_CAN_MOVE = 4,
  IFXEV_INSERT = 5,
  IFXEV_DELETE = 6,
  IFXEV_CHANGE = 7,
  IFXEV_MOVE = 8,
  IFXEV_COMMAND = 9,
  IFXEV_CHANGE_UDA = 10,
  IFXEV_DELETE_UDA = 11,
  IFXEV_INSERT_UDA = 12,
  IFXEV_CAN_CHANGE_EX = 13,
  IFXEV_ACCESS_CHANGE = 14,
  IFXEV_LAYOUT_CHANGE = 15,
  IFXEV_CONTEXT_MENU = 16,
  IFXEV_CONTEXT_MENU_ITEM = 17,
  IFXEV_HELP_REQUEST = 18,
};

// Collections (dispatch).
constexpr DISPID IFX_COLL_COUNT = 1;      // property get (also 3)
constexpr DISPID IFX_COLL_COUNT_ALT = 3;
constexpr DISPID IFX_COLL_BY_KEY = 2;     // VT_I4 position or a name
constexpr DISPID IFX_COLL_BY_INDEX = 6;   // from 0

// Document object (dispatch).
// The operand choice: the text to choose for, the sections and categories
// offered, a type list (list 1; a new section filter clears it) and the
// operand's range in the edited text. The choices are the names declared
// directly in an offered section that begin with the text, of a listed type
// when there is a type list, in section order.
constexpr DISPID IFX_DOC_NAME = 1;          // property put: text
constexpr DISPID IFX_DOC_SECTIONS = 2;      // VARIANT (array of codes) -> long: how many were taken
constexpr DISPID IFX_DOC_FILTER = 3;        // long list, VARIANT (array of type codes) -> long
constexpr DISPID IFX_DOC_RANGE = 4;         // long start, long end
constexpr DISPID IFX_DOC_CHOICES = 21;      // own: property get -> VT_ARRAY|VT_BSTR
constexpr DISPID IFX_DOC_HOLD = 8;          // BOOL
constexpr DISPID IFX_DOC_COMMAND = 10;      // long -> long
constexpr DISPID IFX_DOC_END_COMMAND = 11;  // long -> long
constexpr DISPID IFX_DOC_COMMAND_TEXT = 12; // long, text
constexpr DISPID IFX_DOC_LOG = 20;          // own: what was called, one line per call

// Interface object (dispatch), printing.
constexpr DISPID IFX_PRINT_MODE = 2;  // property put/get long: 1 while a print is prepared, else 0
constexpr DISPID IFX_PART = 3;        // method long -> IDispatch (part 1: the print settings)
constexpr LONG IFX_PART_PRINT_SETTINGS = 1;

// Print settings object (dispatch). It keeps three fonts of the printed
// interface, each a font record (IfxLogFont): 7 the declarations, 8 their
// comments, 11 the section lines (VAR_INPUT .. END_VAR).
constexpr DISPID IFX_FONTS_DEFAULT = 6;        // method -> record: the default font
constexpr DISPID IFX_FONTS_DECLARATIONS = 7;   // method record
constexpr DISPID IFX_FONTS_COMMENTS = 8;       // method record
constexpr DISPID IFX_FONTS_SECTIONS = 11;      // method record
constexpr DISPID IFX_FONTS_GET = 21;           // own: method long (7, 8 or 11) -> record kept

// Symbol access object (dispatch).
constexpr DISPID IFX_SYM_RELEASE = 1;
constexpr DISPID IFX_SYM_FIND = 2;
constexpr DISPID IFX_SYM_NAME = 3;
constexpr DISPID IFX_SYM_EXISTS = 4;
constexpr DISPID IFX_SYM_REFS = 5;
constexpr DISPID IFX_SYM_TYPE = 6;
constexpr DISPID IFX_SYM_ACCESS = 7;
constexpr DISPID IFX_SYM_AT_ADDRESS = 9;
constexpr DISPID IFX_SYM_COMMENT = 11;
constexpr DISPID IFX_SYM_SECTION = 12;
constexpr DISPID IFX_SYM_OFFSET = 13;

namespace tk::ifx {

// A font description as it crosses to and from the print settings object:
// the 60 bytes of a LOGFONT record as VT_ARRAY|VT_UI1 (height, width,
// escapement, orientation and weight as 32-bit little-endian numbers; italic,
// underline, strike-out, character set, output precision, clip precision,
// quality and pitch-and-family a byte each; the face in 32 bytes of
// Windows-1252, ended by a NUL).
struct IfxLogFont {
  static constexpr std::size_t kSize = 60;
  static constexpr std::size_t kFaceSize = 32;
  LONG height = 0;
  LONG width = 0;
  LONG escapement = 0;
  LONG orientation = 0;
  LONG weight = 0;
  BYTE italic = 0;
  BYTE underline = 0;
  BYTE strikeOut = 0;
  BYTE charSet = 0;
  BYTE outPrecision = 0;
  BYTE clipPrecision = 0;
  BYTE quality = 0;
  BYTE pitchAndFamily = 0;
  std::string face;  // UTF-8; cut to 31 bytes of Windows-1252 in the record

  bool operator==(const IfxLogFont&) const = default;

  std::array<BYTE, kSize> ToBytes() const {
    std::array<BYTE, kSize> bytes{};
    std::size_t at = 0;
    for (const LONG v : {height, width, escapement, orientation, weight}) {
      const auto u = static_cast<std::uint32_t>(v);
      for (int shift = 0; shift < 32; shift += 8) bytes[at++] = static_cast<BYTE>(u >> shift);
    }
    for (const BYTE b : {italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily})
      bytes[at++] = b;
    const std::string cp = tk::Utf8ToCp1252(face);
    std::memcpy(bytes.data() + at, cp.data(), std::min(cp.size(), kFaceSize - 1));
    return bytes;
  }
  // The record of 60 bytes; nullopt for another size or a face without NUL.
  static std::optional<IfxLogFont> FromBytes(const BYTE* bytes, std::size_t size) {
    if (!bytes || size != kSize) return std::nullopt;
    const BYTE* face = bytes + kSize - kFaceSize;
    const void* end = std::memchr(face, 0, kFaceSize);
    if (!end) return std::nullopt;
    IfxLogFont font;
    std::size_t at = 0;
    for (LONG* v : {&font.height, &font.width, &font.escapement, &font.orientation, &font.weight}) {
      std::uint32_t u = 0;
      for (int shift = 0; shift < 32; shift += 8) u |= static_cast<std::uint32_t>(bytes[at++]) << shift;
      *v = static_cast<LONG>(u);
    }
    for (BYTE* b : {&font.italic, &font.underline, &font.strikeOut, &font.charSet, &font.outPrecision,
                    &font.clipPrecision, &font.quality, &font.pitchAndFamily})
      *b = bytes[at++];
    font.face = tk::Cp1252ToUtf8(
        std::string(reinterpret_cast<const char*>(face), static_cast<const BYTE*>(end) - face));
    return font;
  }
  tk::com::Variant ToVariant() const {
    tk::com::Variant value;
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(kSize));
    if (!array) return value;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
      SafeArrayDestroy(array);
      return value;
    }
    const std::array<BYTE, kSize> bytes = ToBytes();
    std::memcpy(data, bytes.data(), kSize);
    SafeArrayUnaccessData(array);
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = array;
    return value;
  }
  // A record passed as VT_ARRAY|VT_UI1 (also by reference, or in a VARIANT
  // by reference); nullopt for anything else.
  static std::optional<IfxLogFont> FromVariant(const VARIANT& value) {
    const VARIANT* v = &value;
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
    SAFEARRAY* array = nullptr;
    if (v->vt == (VT_ARRAY | VT_UI1)) array = v->parray;
    if (v->vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v->pparray) array = *v->pparray;
    LONG low = 0, high = -1;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &low)) ||
        FAILED(SafeArrayGetUBound(array, 1, &high)) || high - low + 1 != static_cast<LONG>(kSize))
      return std::nullopt;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return std::nullopt;
    std::optional<IfxLogFont> font = FromBytes(static_cast<const BYTE*>(data), kSize);
    SafeArrayUnaccessData(array);
    return font;
  }
};

// A collection of the editor's items driven by its dispatch ids, for a
// caller that holds only its IDispatch: the count, an item by its key (a
// position or a name) and an item by its index from 0. A failed call
// answers 0 or null.
class IfxDispatch {
 public:
  explicit IfxDispatch(IDispatch* collection) : m_collection(collection) {}
  LONG GetCount() const {
    tk::com::Variant result, count;
    if (!m_collection || FAILED(tk::com::InvokeDispatch(m_collection, IFX_COLL_COUNT, DISPATCH_PROPERTYGET, {},
                                                        &result)))
      return 0;
    return SUCCEEDED(count.ChangeType(VT_I4, &result)) ? count.lVal : 0;
  }
  tk::com::ComPtr<IDispatch> GetItem(const tk::com::Variant& key) const { return Item(IFX_COLL_BY_KEY, key); }
  tk::com::ComPtr<IDispatch> GetItemByIndex(LONG index) const {
    return Item(IFX_COLL_BY_INDEX, tk::com::Variant(static_cast<int>(index)));
  }

 private:
  tk::com::ComPtr<IDispatch> Item(DISPID id, const tk::com::Variant& key) const {
    tk::com::Variant result;
    if (!m_collection || FAILED(tk::com::InvokeDispatch(m_collection, id, DISPATCH_METHOD, {key}, &result)) ||
        result.vt != VT_DISPATCH)
      return {};
    return tk::com::ComPtr<IDispatch>(result.pdispVal);
  }
  IDispatch* m_collection;
};

// The editor's document object driven by its dispatch ids, for the operand
// choice: the text to choose for, its range, the sections offered and a
// type list; then the names to choose from. Each call is one Invoke and
// answers its HRESULT (E_POINTER without an object).
class IfxDoc {
 public:
  explicit IfxDoc(IDispatch* document) : m_document(document) {}
  HRESULT SetName(const std::string& text) const {
    return Call(IFX_DOC_NAME, DISPATCH_PROPERTYPUT, {tk::com::Variant(text)});
  }
  HRESULT SetSectionFilter(const std::vector<LONG>& codes) const {
    return Call(IFX_DOC_SECTIONS, DISPATCH_METHOD, {CodeArray(codes)});
  }
  HRESULT SetFilterList(LONG list, const std::vector<LONG>& codes) const {
    return Call(IFX_DOC_FILTER, DISPATCH_METHOD, {tk::com::Variant(static_cast<int>(list)), CodeArray(codes)});
  }
  HRESULT SetTextRange(LONG start, LONG end) const {
    return Call(IFX_DOC_RANGE, DISPATCH_METHOD,
                {tk::com::Variant(static_cast<int>(start)), tk::com::Variant(static_cast<int>(end))});
  }
  // The names offered; empty when the call fails.
  std::vector<std::string> GetChoices() const {
    tk::com::Variant result;
    std::vector<std::string> names;
    if (FAILED(Call(IFX_DOC_CHOICES, DISPATCH_PROPERTYGET, {}, &result)) || result.vt != (VT_ARRAY | VT_BSTR) ||
        !result.parray || SafeArrayGetDim(result.parray) != 1)
      return names;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(result.parray, 1, &low);
    SafeArrayGetUBound(result.parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      BSTR name = nullptr;
      if (FAILED(SafeArrayGetElement(result.parray, &i, &name))) continue;
      names.push_back(tk::com::BstrToUtf8(name));
      SysFreeString(name);
    }
    return names;
  }

 private:
  static tk::com::Variant CodeArray(const std::vector<LONG>& codes) {
    tk::com::Variant value;
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(codes.size()));
    if (!array) return value;
    for (LONG i = 0; i < static_cast<LONG>(codes.size()); ++i) {
      LONG code = codes[static_cast<std::size_t>(i)];
      SafeArrayPutElement(array, &i, &code);
    }
    value.vt = VT_ARRAY | VT_I4;
    value.parray = array;
    return value;
  }
  HRESULT Call(DISPID id, WORD kind, const std::vector<tk::com::Variant>& args,
               tk::com::Variant* result = nullptr) const {
    if (!m_document) return E_POINTER;
    return tk::com::InvokeDispatch(m_document, id, kind, args, result);
  }
  IDispatch* m_document;
};

// The interface object driven by its dispatch ids, for the print of the
// interface view: the print mode and its parts. Each call is one Invoke
// (E_POINTER without an object).
class IfxView {
 public:
  explicit IfxView(IDispatch* object) : m_object(object) {}
  HRESULT SetProperty2(LONG mode) const {
    if (!m_object) return E_POINTER;
    return tk::com::InvokeDispatch(m_object, IFX_PRINT_MODE, DISPATCH_PROPERTYPUT,
                                   {tk::com::Variant(static_cast<int>(mode))});
  }
  // Part `part` (1: the print settings); null when there is none.
  tk::com::ComPtr<IDispatch> GetPart(LONG part) const {
    tk::com::Variant result;
    if (!m_object ||
        FAILED(tk::com::InvokeDispatch(m_object, IFX_PART, DISPATCH_METHOD,
                                       {tk::com::Variant(static_cast<int>(part))}, &result)) ||
        result.vt != VT_DISPATCH)
      return {};
    return tk::com::ComPtr<IDispatch>(result.pdispVal);
  }

 private:
  IDispatch* m_object;
};

// The interface object's print settings driven by their dispatch ids: the
// default font and the three fonts of the printed interface.
class IfxFonts {
 public:
  explicit IfxFonts(IDispatch* settings) : m_settings(settings) {}
  std::optional<IfxLogFont> GetLogFont() const { return Font(IFX_FONTS_DEFAULT, {}); }
  HRESULT SetFont7(const IfxLogFont& font) const { return Put(IFX_FONTS_DECLARATIONS, font); }
  HRESULT SetFont8(const IfxLogFont& font) const { return Put(IFX_FONTS_COMMENTS, font); }
  HRESULT SetFont11(const IfxLogFont& font) const { return Put(IFX_FONTS_SECTIONS, font); }
  // The font kept by 7, 8 or 11.
  std::optional<IfxLogFont> GetFont(DISPID which) const {
    return Font(IFX_FONTS_GET, {tk::com::Variant(static_cast<int>(which))});
  }

 private:
  std::optional<IfxLogFont> Font(DISPID id, const std::vector<tk::com::Variant>& args) const {
    tk::com::Variant result;
    if (!m_settings || FAILED(tk::com::InvokeDispatch(m_settings, id, DISPATCH_METHOD, args, &result)))
      return std::nullopt;
    return IfxLogFont::FromVariant(result);
  }
  HRESULT Put(DISPID id, const IfxLogFont& font) const {
    if (!m_settings) return E_POINTER;
    const tk::com::Variant record = font.ToVariant();
    if (record.vt == VT_EMPTY) return E_OUTOFMEMORY;
    return tk::com::InvokeDispatch(m_settings, id, DISPATCH_METHOD, {record});
  }
  IDispatch* m_settings;
};

}  // namespace tk::ifx
