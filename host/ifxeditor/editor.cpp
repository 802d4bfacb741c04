#include "host/ifxeditor/editor.h"

#include "host/ifxeditor/com_guard.h"
#include "host/ifxeditor/decl_reader.h"

#include <algorithm>
#include <new>
#include <optional>

namespace tk::ifx {

using com::Bstr;
using com::ComPtr;
using com::DispCall;
using com::DispMember;
using com::Variant;

namespace {

constexpr struct {
  LONG kind;
  const char* name;
  const char* keyword;
} kSections[] = {
    {IFX_KIND_INPUT, "IN", "VAR_INPUT"},      {IFX_KIND_OUTPUT, "OUT", "VAR_OUTPUT"},
    {IFX_KIND_INOUT, "IN_OUT", "VAR_IN_OUT"}, {IFX_KIND_STATIC, "STAT", "VAR"},
    {IFX_KIND_TEMP, "TEMP", "VAR_TEMP"},
};

// The argument `index` (natural order) of a call as passed, for out values.
VARIANT* OutArg(DispCall& call, UINT index) {
  DISPPARAMS* p = call.params;
  if (!p || index >= p->cArgs) return nullptr;
  return &p->rgvarg[p->cArgs - 1 - index];
}

void SetOut(DispCall& call, UINT index, LONG value) {
  VARIANT* v = OutArg(call, index);
  if (!v) return;
  switch (v->vt) {
    case VT_BYREF | VT_I4: *v->plVal = value; break;
    case VT_BYREF | VT_I2: *v->piVal = static_cast<SHORT>(value); break;
    case VT_BYREF | VT_VARIANT: {
      VariantClear(v->pvarVal);
      v->pvarVal->vt = VT_I4;
      v->pvarVal->lVal = value;
      break;
    }
    default: break;
  }
}

LONG ArgLong(const VARIANT& v) {
  Variant copy;
  if (v.vt & VT_BYREF) {
    VariantCopyInd(&copy, &v);
  } else {
    copy = v;
  }
  if (copy.vt == VT_I4) return copy.lVal;
  Variant out;
  if (SUCCEEDED(out.ChangeType(VT_I4, &copy))) return out.lVal;
  return 0;
}

std::string ArgText(const VARIANT& v) {
  if (v.vt == (VT_BYREF | VT_BSTR)) return v.pbstrVal ? com::BstrToUtf8(*v.pbstrVal) : std::string();
  if (v.vt == VT_BSTR) return com::BstrToUtf8(v.bstrVal);
  return Variant(v).ToUtf8();
}

std::string InitialText(const Variant& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return {};
  return v.ToUtf8();
}

// The declaration entries of an item's children.
std::vector<DeclEntry> EntriesOf(const Item* parent) {
  std::vector<DeclEntry> out;
  for (const auto& c : parent->children()) {
    DeclEntry e;
    e.name = c->name();
    e.type = c->typeText().empty() ? "BOOL" : c->typeText();
    e.comment = c->comment();
    e.structured = c->kind() == IFX_KIND_STRUCT || !c->children().empty();
    if (e.structured) {
      e.members = EntriesOf(c.Get());
    } else {
      e.initial = InitialText(c->initial());
    }
    out.push_back(std::move(e));
  }
  return out;
}

// The name of an item within its section: members of structures with
// their path ("MOP.AUTO").
std::string PathName(const Item* item) {
  std::string path = item->name();
  for (const Item* p = item->parent(); p && !p->IsSection(); p = p->parent()) path = p->name() + "." + path;
  return path;
}

Item* ItemOf(const std::shared_ptr<Shared>& shared, IIfxItem* item) {
  if (!item) return nullptr;
  LONG id = 0;
  if (FAILED(item->get_Id(&id))) return nullptr;
  auto it = shared->items.find(id);
  return it == shared->items.end() ? nullptr : it->second;
}

bool Attached(const Editor* editor, const Item* item) {
  const Item* top = item;
  while (top->parent()) top = top->parent();
  return top == editor->root() || top == editor->objects();
}

// ---- document object ----------------------------------------------------------

// The 32-bit codes of a one-dimensional array (also passed by reference);
// nullopt for anything else.
std::optional<std::vector<LONG>> CodesOf(const VARIANT& value) {
  const VARIANT* v = &value;
  while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  SAFEARRAY* array = nullptr;
  if (v->vt == (VT_ARRAY | VT_I4)) array = v->parray;
  if (v->vt == (VT_BYREF | VT_ARRAY | VT_I4) && v->pparray) array = *v->pparray;
  if (!array || SafeArrayGetDim(array) != 1) return std::nullopt;
  LONG low = 0, high = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high))) return std::nullopt;
  std::vector<LONG> codes;
  for (LONG i = low; i <= high; ++i) {
    LONG code = 0;
    if (FAILED(SafeArrayGetElement(array, &i, &code))) return std::nullopt;
    codes.push_back(code);
  }
  return codes;
}

class Document final : public com::DispatchImpl<Document, com::ComObject<IDispatch>> {
 public:
  explicit Document(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  static const std::vector<DispMember<Document>>& DispatchMembers() {
    auto logged = [](DISPID id) {
      return [id](Document& d, DispCall& call) {
        std::string line = std::to_string(id);
        for (const auto& a : call.args) line += ":" + (a.vt == VT_BOOL ? std::string(a.boolVal ? "1" : "0") : ArgText(a));
        d.log_ += line + "\n";
        if (id == IFX_DOC_COMMAND || id == IFX_DOC_END_COMMAND) call.result = Variant(static_cast<int>(ArgLong(call.args[0])));
        return S_OK;
      };
    };
    static const std::vector<DispMember<Document>>& members = *new std::vector<DispMember<Document>>{
        {"Name", IFX_DOC_NAME, DISPATCH_PROPERTYPUT, {VT_BSTR},
         [](Document& d, DispCall& call) {
           d.name_ = Upper(ArgText(call.args[0]));
           return S_OK;
         }},
        {"SectionFilter", IFX_DOC_SECTIONS, DISPATCH_METHOD, {VT_VARIANT},
         [](Document& d, DispCall& call) {
           std::optional<std::vector<LONG>> codes = CodesOf(call.args[0]);
           if (!codes) return DISP_E_TYPEMISMATCH;
           d.sections_ = std::move(*codes);
           d.types_.reset();
           call.result = Variant(static_cast<int>(d.sections_.size()));
           return S_OK;
         }},
        {"FilterList", IFX_DOC_FILTER, DISPATCH_METHOD, {VT_I4, VT_VARIANT},
         [](Document& d, DispCall& call) {
           if (call.args[0].lVal != 1) return E_INVALIDARG;
           std::optional<std::vector<LONG>> codes = CodesOf(call.args[1]);
           if (!codes) return DISP_E_TYPEMISMATCH;
           call.result = Variant(static_cast<int>(codes->size()));
           d.types_ = std::move(*codes);
           return S_OK;
         }},
        {"TextRange", IFX_DOC_RANGE, DISPATCH_METHOD, {VT_I4, VT_I4},
         [](Document& d, DispCall& call) {
           if (call.args[0].lVal < 0 || call.args[1].lVal < call.args[0].lVal) return E_INVALIDARG;
           d.range_ = {call.args[0].lVal, call.args[1].lVal};
           return S_OK;
         }},
        {"Choices", IFX_DOC_CHOICES, DISPATCH_PROPERTYGET, {},
         [](Document& d, DispCall& call) { return d.Choices(call.result); }},
        {"Hold", IFX_DOC_HOLD, DISPATCH_METHOD, {VT_VARIANT}, logged(IFX_DOC_HOLD)},
        {"Command", IFX_DOC_COMMAND, DISPATCH_METHOD, {VT_VARIANT}, logged(IFX_DOC_COMMAND)},
        {"EndCommand", IFX_DOC_END_COMMAND, DISPATCH_METHOD, {VT_VARIANT}, logged(IFX_DOC_END_COMMAND)},
        {"CommandText", IFX_DOC_COMMAND_TEXT, DISPATCH_METHOD, {VT_VARIANT, VT_VARIANT},
         logged(IFX_DOC_COMMAND_TEXT)},
        {"Log", IFX_DOC_LOG, DISPATCH_PROPERTYGET, {},
         [](Document& d, DispCall& call) {
           call.result = Variant(d.log_);
           return S_OK;
         }},
    };
    return members;
  }

 private:
  // The names declared directly in the offered sections, in section order.
  HRESULT Choices(Variant& result) const {
    std::vector<std::string> names;
    const Editor* editor = shared_->editor;
    for (const auto& k : kSections) {
      const bool offered = std::find(sections_.begin(), sections_.end(), k.kind) != sections_.end();
      Item* section = editor && offered ? editor->Section(k.kind) : nullptr;
      if (!section) continue;
      for (const auto& c : section->children()) {
        if (c->name().empty() || Upper(c->name()).rfind(name_, 0) != 0) continue;
        if (types_ && std::find(types_->begin(), types_->end(), TypeCode(c->typeText())) == types_->end()) continue;
        names.push_back(c->name());
      }
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(names.size()); ++i) {
      Bstr name(names[static_cast<std::size_t>(i)]);
      SafeArrayPutElement(array, &i, name.Get());
    }
    result.Clear();
    result.vt = VT_ARRAY | VT_BSTR;
    result.parray = array;
    return S_OK;
  }

  std::shared_ptr<Shared> shared_;
  std::string name_;
  std::vector<LONG> sections_;
  std::optional<std::vector<LONG>> types_;
  std::pair<LONG, LONG> range_{0, 0};
  std::string log_;
};

// ---- symbol access object -------------------------------------------------------

class SymbolAccess final : public com::DispatchImpl<SymbolAccess, com::ComObject<IDispatch>> {
 public:
  explicit SymbolAccess(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  static const std::vector<DispMember<SymbolAccess>>& DispatchMembers() {
    using S = SymbolAccess;
    static const std::vector<DispMember<S>>& members = *new std::vector<DispMember<S>>{
        {"Release", IFX_SYM_RELEASE, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           auto it = s.shared_->symbolRefs.find(ArgLong(call.args[0]));
           if (it != s.shared_->symbolRefs.end() && --it->second <= 0) s.shared_->symbolRefs.erase(it);
           call.result = Variant(0);
           return S_OK;
         }},
        {"Find", IFX_SYM_FIND, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           call.result = Variant(static_cast<int>(s.Find(ArgText(*OutArg(call, 0)))));
           return S_OK;
         }},
        {"Name", IFX_SYM_NAME, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           Item* i = s.Get(call);
           call.result = Variant(i ? PathName(i) : std::string());
           return S_OK;
         }},
        {"Exists", IFX_SYM_EXISTS, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           call.result = Variant(s.Get(call) != nullptr);
           return S_OK;
         }},
        {"References", IFX_SYM_REFS, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           auto it = s.shared_->symbolRefs.find(ArgLong(call.args[0]));
           call.result = Variant(static_cast<int>(it == s.shared_->symbolRefs.end() ? 0 : it->second));
           return S_OK;
         }},
        {"Type", IFX_SYM_TYPE, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           Item* i = s.Get(call);
           call.result = Variant(i ? (i->kind() == IFX_KIND_STRUCT ? 20 : TypeCode(i->typeText())) : 0);
           return S_OK;
         }},
        {"Access", IFX_SYM_ACCESS, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           // Inputs may only be read; everything else is left open (empty).
           Item* i = s.Get(call);
           if (i && i->SectionKind() == IFX_KIND_INPUT) call.result = Variant(2);
           return S_OK;
         }},
        {"AtAddress", IFX_SYM_AT_ADDRESS, DISPATCH_METHOD,
         {VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT},
         [](S& s, DispCall& call) {
           const LONG bits = ArgLong(call.args[0]);
           const bool local = static_cast<ULONG>(ArgLong(call.args[5])) == 0xC0000000u;
           call.result = Variant(static_cast<int>(s.AtAddress(bits, local)));
           return S_OK;
         }},
        {"Comment", IFX_SYM_COMMENT, DISPATCH_METHOD, {VT_VARIANT},
         [](S& s, DispCall& call) {
           Item* i = s.Get(call);
           call.result = Variant(i ? i->comment() : std::string());
           return S_OK;
         }},
        {"Section", IFX_SYM_SECTION, DISPATCH_METHOD, {VT_VARIANT, VT_VARIANT, VT_VARIANT},
         [](S& s, DispCall& call) {
           Item* i = s.Get(call);
           SetOut(call, 1, i ? i->SectionKind() : 0);
           SetOut(call, 2, 0);
           call.result = Variant(0);
           return S_OK;
         }},
        {"Offset", IFX_SYM_OFFSET, DISPATCH_METHOD,
         {VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT, VT_VARIANT},
         [](S& s, DispCall& call) {
           Item* i = s.Get(call);
           LONG bits = 0;
           if (i) i->get_BitAddress(&bits);
           SetOut(call, 1, bits & ~7);
           SetOut(call, 2, bits & 7);
           SetOut(call, 3, 0);
           SetOut(call, 4, i ? TypeBits(i->typeText()) : 0);
           SetOut(call, 5, 0);
           call.result = Variant(0);
           return S_OK;
         }},
    };
    return members;
  }

 private:
  // The item of an id while it is part of the interface.
  Item* Get(DispCall& call) {
    auto it = shared_->items.find(ArgLong(call.args[0]));
    if (it == shared_->items.end() || !shared_->editor || !Attached(shared_->editor, it->second)) return nullptr;
    if (it->second->SectionKind() == 0) return nullptr;
    return it->second;
  }
  LONG Hand(Item* item) {
    if (!item) return 0;
    ++shared_->symbolRefs[item->id()];
    return item->id();
  }
  LONG Find(const std::string& name) {
    Editor* editor = shared_->editor;
    if (!editor || !editor->root()) return 0;
    // A member of a structure by its path ("MOP.AUTO").
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
      const std::size_t dot = name.find('.', at);
      parts.push_back(Upper(name.substr(at, dot == std::string::npos ? std::string::npos : dot - at)));
      if (dot == std::string::npos) break;
      at = dot + 1;
    }
    for (const auto& section : editor->root()->children()) {
      const Item* level = section.Get();
      Item* hit = nullptr;
      for (const std::string& part : parts) {
        hit = nullptr;
        for (const auto& c : level->children()) {
          if (Upper(c->name()) == part) {
            hit = c.Get();
            break;
          }
        }
        if (!hit) break;
        level = hit;
      }
      if (hit) return Hand(hit);
    }
    return 0;
  }
  LONG AtAddress(LONG bits, bool local) {
    Editor* editor = shared_->editor;
    if (!editor || !editor->root()) return 0;
    Item* hit = nullptr;
    for (const auto& section : editor->root()->children()) {
      if ((section->kind() == IFX_KIND_TEMP) != local) continue;
      section->ForEachDescendant([&](Item* i) {
        if (hit || i->kind() == IFX_KIND_STRUCT || !i->children().empty()) return;
        LONG at = -1;
        i->get_BitAddress(&at);
        if (at == bits) hit = i;
      });
    }
    return Hand(hit);
  }

  std::shared_ptr<Shared> shared_;
};

// ---- print settings object -------------------------------------------------------

// The fonts of the printed interface: 7 the declarations, 8 their comments,
// 11 the section lines. Each starts as the default font.
class PrintSettings final : public com::DispatchImpl<PrintSettings, com::ComObject<IDispatch>> {
 public:
  PrintSettings() {
    for (const DISPID id : {IFX_FONTS_DECLARATIONS, IFX_FONTS_COMMENTS, IFX_FONTS_SECTIONS}) fonts_[id] = Default();
  }

  static const std::vector<DispMember<PrintSettings>>& DispatchMembers() {
    using P = PrintSettings;
    auto keep = [](DISPID id) {
      return [id](P& p, DispCall& call) -> HRESULT {
        std::optional<IfxLogFont> font = IfxLogFont::FromVariant(call.args[0]);
        if (!font) return E_INVALIDARG;
        p.fonts_[id] = std::move(*font);
        return S_OK;
      };
    };
    static const std::vector<DispMember<P>>& members = *new std::vector<DispMember<P>>{
        {"GetLogFont", IFX_FONTS_DEFAULT, DISPATCH_METHOD, {},
         [](P&, DispCall& call) { return Answer(Default(), call); }},
        {"SetFont7", IFX_FONTS_DECLARATIONS, DISPATCH_METHOD, {VT_VARIANT}, keep(IFX_FONTS_DECLARATIONS)},
        {"SetFont8", IFX_FONTS_COMMENTS, DISPATCH_METHOD, {VT_VARIANT}, keep(IFX_FONTS_COMMENTS)},
        {"SetFont11", IFX_FONTS_SECTIONS, DISPATCH_METHOD, {VT_VARIANT}, keep(IFX_FONTS_SECTIONS)},
        {"Font", IFX_FONTS_GET, DISPATCH_METHOD, {VT_I4},
         [](P& p, DispCall& call) -> HRESULT {
           const auto it = p.fonts_.find(call.args[0].lVal);
           if (it == p.fonts_.end()) return DISP_E_BADINDEX;
           return Answer(it->second, call);
         }},
    };
    return members;
  }

 private:
  // 10 points of a fixed-pitch face on a screen of 96 pixels per inch.
  static IfxLogFont Default() {
    IfxLogFont font;
    font.height = -13;
    font.weight = 400;
    font.pitchAndFamily = 0x31;  // fixed pitch, modern
    font.face = "Courier New";
    return font;
  }
  static HRESULT Answer(const IfxLogFont& font, DispCall& call) {
    call.result = font.ToVariant();
    return call.result.vt == VT_EMPTY ? E_OUTOFMEMORY : S_OK;
  }

  std::map<DISPID, IfxLogFont> fonts_;
};

}  // namespace

// ---- editor ---------------------------------------------------------------------

Editor::Editor() : shared_(std::make_shared<Shared>()) { shared_->editor = this; }

HRESULT Editor::FinalConstruct() {
  try {
    objects_ = com::MakeComObject<Item>(shared_, IFX_KIND_OBJECTS);
    if (!objects_) return E_OUTOFMEMORY;
    objects_->SetName("OBJECTS");
    IIfxItem* fixed = nullptr;
    HRESULT hr = objects_->InsertChild(-1, &fixed);
    if (FAILED(hr)) return hr;
    Variant kind(static_cast<int>(IFX_KIND_FIXED1));
    fixed->SetType(kind, Variant(), nullptr);
    fixed->Release();
    ComPtr<Document> doc;
    hr = com::CreateComObject(&doc, shared_);
    if (FAILED(hr)) return hr;
    document_ = static_cast<IDispatch*>(doc.Get());
    ComPtr<SymbolAccess> sym;
    hr = com::CreateComObject(&sym, shared_);
    if (FAILED(hr)) return hr;
    symbols_ = static_cast<IDispatch*>(sym.Get());
    ComPtr<PrintSettings> print;
    hr = com::CreateComObject(&print);
    if (FAILED(hr)) return hr;
    printSettings_ = static_cast<IDispatch*>(print.Get());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void Editor::FinalRelease() {
  shared_->editor = nullptr;
  printSettings_ = nullptr;
  root_ = nullptr;
  objects_ = nullptr;
}

const std::vector<DispMember<Editor>>& Editor::DispatchMembers() {
  static const std::vector<DispMember<Editor>>& members = *new std::vector<DispMember<Editor>>{
      {"PrintMode", IFX_PRINT_MODE, DISPATCH_PROPERTYPUT, {VT_I4},
       [](Editor& e, DispCall& call) {
         e.printMode_ = call.args[0].lVal;
         return S_OK;
       }},
      {"PrintMode", IFX_PRINT_MODE, DISPATCH_PROPERTYGET, {},
       [](Editor& e, DispCall& call) {
         call.result = Variant(static_cast<int>(e.printMode_));
         return S_OK;
       }},
      {"Part", IFX_PART, DISPATCH_METHOD, {VT_I4},
       [](Editor& e, DispCall& call) -> HRESULT {
         call.result = Variant(static_cast<IDispatch*>(nullptr));
         if (call.args[0].lVal != IFX_PART_PRINT_SETTINGS) return DISP_E_BADINDEX;
         call.result = Variant(e.printSettings_.Get());
         return S_OK;
       }},
      {"DeclarationText", 65, DISPATCH_METHOD, {VT_VARIANT},
       [](Editor& e, DispCall& call) {
         Bstr text;
         const HRESULT hr = e.GetDeclarationText(call.args[0], &text);
         call.result = Variant(text);
         return hr;
       }},
  };
  return members;
}

Item* Editor::Section(LONG kind) const {
  if (!root_) return nullptr;
  for (const auto& c : root_->children()) {
    if (c->kind() == kind) return c.Get();
  }
  return nullptr;
}

HRESULT Editor::get_RootItem(IIfxItem** root) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (!root) return E_POINTER;
    *root = root_.Get();
    if (*root) (*root)->AddRef();
    return S_OK;
  });
}

HRESULT Editor::get_Document(IDispatch** document) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (!document) return E_POINTER;
    return document_.CopyTo(document);
  });
}

HRESULT Editor::SectionItems(LONG kind, IDispatch** collection) {
  if (!collection) return E_POINTER;
  *collection = nullptr;
  Item* section = Section(kind);
  if (!section) return S_OK;
  return Collection::Make(section->children(), collection);
}
HRESULT Editor::get_InputItems(IDispatch** c) {
  return Guarded(IIfxEditor::iid, [&] { return SectionItems(IFX_KIND_INPUT, c); });
}
HRESULT Editor::get_OutputItems(IDispatch** c) {
  return Guarded(IIfxEditor::iid, [&] { return SectionItems(IFX_KIND_OUTPUT, c); });
}
HRESULT Editor::get_StaticItems(IDispatch** c) {
  return Guarded(IIfxEditor::iid, [&] { return SectionItems(IFX_KIND_STATIC, c); });
}

HRESULT Editor::CreateInterface(LONG) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    auto root = com::MakeComObject<Item>(shared_, IFX_KIND_ROOT);
    if (!root) return E_OUTOFMEMORY;
    root->SetName("INTERFACE");
    for (const auto& s : kSections) {
      auto section = com::MakeComObject<Item>(shared_, s.kind);
      if (!section) return E_OUTOFMEMORY;
      section->SetName(s.name);
      root->Adopt(section, -1);
    }
    root_ = root;
    removed_.clear();
    errors_.clear();
    return S_OK;
  });
}

HRESULT Editor::get_SymbolAccess(IDispatch** access) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (!access) return E_POINTER;
    return symbols_.CopyTo(access);
  });
}

HRESULT Editor::SetHostObject(LONGLONG object) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    hostObject_ = object;
    return S_OK;
  });
}
HRESULT Editor::get_HostObject(LONGLONG* object) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (!object) return E_POINTER;
    *object = hostObject_;
    return S_OK;
  });
}

HRESULT Editor::get_Errors(IDispatch** collection) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    return Collection::MakeValues(errors_, collection);
  });
}
HRESULT Editor::AddError(VARIANT entry) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    errors_.emplace_back(entry);
    return S_OK;
  });
}

HRESULT Editor::ApplyMode(LONG mode, LONG* result) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    mode_ = mode;
    if (result) *result = 0;
    return S_OK;
  });
}

HRESULT Editor::Discard() {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    root_ = nullptr;
    removed_.clear();
    errors_.clear();
    return S_OK;
  });
}

HRESULT Editor::IsNameKnown(BSTR name, LONG* known) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (!known) return E_POINTER;
    const std::string wanted = Upper(com::BstrToUtf8(name));
    bool hit = false;
    objects_->ForEachDescendant([&](Item* i) { hit = hit || Upper(i->name()) == wanted; });
    *known = hit ? 1 : 0;
    return S_OK;
  });
}

HRESULT Editor::GetDeclarationText(VARIANT, BSTR* text) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (!text) return E_POINTER;
    *text = nullptr;
    std::vector<DeclSection> sections;
    for (const auto& s : kSections) {
      if (Item* section = Section(s.kind)) sections.push_back({s.kind, EntriesOf(section)});
    }
    const std::string out = WriteDeclarations(sections);
    *text = Bstr(out).Detach();
    return S_OK;
  });
}

HRESULT Editor::Prepare() { return Guarded(IIfxEditor::iid, [&] { return S_OK; }); }

HRESULT Editor::SetOption(LONG option, LONG value, LONG* result) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    options_[option] = value;
    if (result) *result = 0;
    return S_OK;
  });
}

HRESULT Editor::get_ObjectsItem(IIfxItem** item) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (!item) return E_POINTER;
    *item = objects_.Get();
    (*item)->AddRef();
    return S_OK;
  });
}

// ---- edits of the window: asked first, reported after ----------------------------

LONG Editor::Ask(DISPID id, std::vector<Variant> args, VARIANT* message) {
  LONG answer = 0;
  events_.ForEachSink([&](IDispatch* sink) {
    if (answer != 0) return;
    Variant result;
    if (SUCCEEDED(com::InvokeDispatch(sink, id, DISPATCH_METHOD, args, &result))) answer = ArgLong(result);
  });
  (void)message;
  return answer;
}

void Editor::Tell(DISPID id, std::vector<Variant> args) { events_.FireDispatch(id, args); }

HRESULT Editor::Refused(LONG result, const VARIANT& message) {
  lastResult_ = result;
  lastRefusal_ = message.vt == VT_BSTR ? com::BstrToUtf8(message.bstrVal) : std::string();
  return S_FALSE;
}

namespace {
Variant ByRef(VARIANT* target) {
  Variant v;
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = target;
  return v;
}
Variant Disp(Item* item) {
  return item ? Variant(static_cast<IDispatch*>(static_cast<IIfxItem*>(item))) : Variant(static_cast<IDispatch*>(nullptr));
}
}  // namespace

HRESULT Editor::UserInsert(IIfxItem* parentItem, LONG position, BSTR name, BSTR type, IIfxItem** out) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (out) *out = nullptr;
    Item* parent = ItemOf(shared_, parentItem);
    if (!parent || !Attached(this, parent)) return E_INVALIDARG;
    auto item = com::MakeComObject<Item>(shared_, IFX_KIND_BOOL);
    if (!item) return E_OUTOFMEMORY;
    item->SetName(com::BstrToUtf8(name));
    const std::string typeText = com::BstrToUtf8(type);
    item->SetTypeText(typeText.empty() ? "BOOL" : typeText);
    Variant message(static_cast<int>(position));
    const LONG answer = Ask(IFXEV_CAN_INSERT, {Disp(item.Get()), Disp(parent), ByRef(&message)}, &message);
    if (answer != 0) return Refused(answer, message);
    parent->Adopt(item, position);
    Tell(IFXEV_INSERT, {Disp(item.Get())});
    lastResult_ = 0;
    lastRefusal_.clear();
    if (out) *out = ComPtr<IIfxItem>(item.Get()).Detach();
    return S_OK;
  });
}

HRESULT Editor::UserDelete(IIfxItem* which) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    Item* item = ItemOf(shared_, which);
    if (!item || !item->parent() || !Attached(this, item)) return E_INVALIDARG;
    ComPtr<Item> keep(item);
    Item* parent = item->parent();
    Variant message;
    const LONG answer = Ask(IFXEV_CAN_DELETE, {Disp(item), Disp(parent), ByRef(&message)}, &message);
    if (answer != 0) return Refused(answer, message);
    parent->Remove(item);
    if (parent->IsSection()) removed_[{parent->kind(), Upper(item->name())}] = keep;
    Tell(IFXEV_DELETE, {Disp(item)});
    lastResult_ = 0;
    return S_OK;
  });
}

HRESULT Editor::UserRename(IIfxItem* which, BSTR name) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    Item* item = ItemOf(shared_, which);
    if (!item || !Attached(this, item)) return E_INVALIDARG;
    Variant message;
    const LONG answer = Ask(IFXEV_CAN_CHANGE_EX,
                            {Disp(item), Variant(0), Variant(Bstr(name)), Variant(), Variant(), Variant(),
                             Disp(item->parent()), ByRef(&message)},
                            &message);
    if (answer != 0) return Refused(answer, message);
    item->SetName(com::BstrToUtf8(name));
    Tell(IFXEV_CHANGE, {Disp(item), Variant(0)});
    Tell(IFXEV_CHANGE, {Disp(item), Variant(4)});
    lastResult_ = 0;
    return S_OK;
  });
}

HRESULT Editor::UserMove(IIfxItem* which, IIfxItem* targetItem, LONG position) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    Item* item = ItemOf(shared_, which);
    Item* target = ItemOf(shared_, targetItem);
    if (!item || !target || !item->parent() || !Attached(this, item) || !Attached(this, target)) return E_INVALIDARG;
    for (const Item* p = target; p; p = p->parent()) {
      if (p == item) return E_INVALIDARG;  // not into itself
    }
    ComPtr<Item> keep(item);
    Variant message(static_cast<int>(position));
    const LONG answer =
        Ask(IFXEV_CAN_MOVE, {Disp(item), Disp(item->parent()), Disp(target), ByRef(&message)}, &message);
    if (answer != 0) return Refused(answer, message);
    item->parent()->Remove(item);
    target->Adopt(keep, position);
    Tell(IFXEV_MOVE, {Disp(item)});
    lastResult_ = 0;
    return S_OK;
  });
}

HRESULT Editor::UserCommand(LONG value) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    Tell(IFXEV_COMMAND, {Variant(static_cast<int>(value))});
    return S_OK;
  });
}

HRESULT Editor::UserAccessChange(LONG value) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    Tell(IFXEV_ACCESS_CHANGE, {Variant(static_cast<int>(value))});
    return S_OK;
  });
}

HRESULT Editor::UserSetType(IIfxItem* which, BSTR type) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    Item* item = ItemOf(shared_, which);
    if (!item || !Attached(this, item) || item->IsSection()) return E_INVALIDARG;
    const std::string text = com::BstrToUtf8(type);
    if (text.empty()) return E_INVALIDARG;
    Variant message;
    const LONG answer = Ask(IFXEV_CAN_CHANGE_EX,
                            {Disp(item), Variant(1), Variant(Bstr(type)), Variant(), Variant(), Variant(),
                             Disp(item->parent()), ByRef(&message)},
                            &message);
    if (answer != 0) return Refused(answer, message);
    item->SetTypeText(text);
    Tell(IFXEV_CHANGE, {Disp(item), Variant(1)});
    lastResult_ = 0;
    lastRefusal_.clear();
    return S_OK;
  });
}

HRESULT Editor::UserReplaced() {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    std::vector<IDispatch*> items;
    for (const auto& s : kSections)
      if (Item* section = Section(s.kind))
        for (const ComPtr<Item>& child : section->children()) items.push_back(child.Get());
    SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(items.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i)
      SafeArrayPutElement(array, &i, items[static_cast<std::size_t>(i)]);
    Variant list;
    list.vt = VT_ARRAY | VT_DISPATCH;
    list.parray = array;
    Tell(IFXEV_CHANGE, {std::move(list), Variant(0)});
    return S_OK;
  });
}

HRESULT Editor::UserHelp(LONG value) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    Tell(IFXEV_HELP_REQUEST, {Variant(static_cast<int>(value))});
    return S_OK;
  });
}

namespace {
// Takes the item kept under `key` out of `items`; null when none is.
template <class Key>
ComPtr<Item> TakeItem(std::map<Key, ComPtr<Item>>& items, const Key& key) {
  const auto it = items.find(key);
  if (it == items.end()) return {};
  ComPtr<Item> item = it->second;
  items.erase(it);
  return item;
}

// The entry as an item: `reuse` when given (its members are matched by name
// in turn), else a new one.
ComPtr<Item> MakeItem(const std::shared_ptr<Shared>& shared, const DeclEntry& entry, ComPtr<Item> reuse = {}) {
  std::map<std::string, ComPtr<Item>> members;
  ComPtr<Item> item = reuse;
  if (item) {
    while (!item->children().empty()) {
      ComPtr<Item> member = item->children().back();
      item->Remove(member.Get());
      members.emplace(Upper(member->name()), member);
    }
  } else {
    item = com::MakeComObject<Item>(shared, IFX_KIND_BOOL);
    if (!item) throw std::bad_alloc();
  }
  item->SetName(entry.name);
  item->SetTypeText(entry.type);
  item->put_InitialValue(entry.initial.empty() ? Variant() : Variant(entry.initial));
  item->put_Comment(Bstr(entry.comment));
  for (const DeclEntry& member : entry.members)
    item->Adopt(MakeItem(shared, member, TakeItem(members, Upper(member.name))), -1);
  return item;
}
}  // namespace

HRESULT Editor::ReadDeclarationText(BSTR text, LONG* line, BSTR* message) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (line) *line = 0;
    if (message) *message = nullptr;
    if (!root_) return E_UNEXPECTED;
    std::vector<DeclSection> read;
    DeclReadError error;
    if (!ReadDeclarations(com::BstrToUtf8(text), &read, &error)) {
      if (line) *line = error.line;
      if (message) *message = Bstr(error.message).Detach();
      return E_INVALIDARG;
    }
    // The items a section holds now, then those taken out before, by name.
    std::map<std::pair<LONG, std::string>, ComPtr<Item>> known = removed_;
    for (const auto& s : kSections)
      if (Item* section = Section(s.kind))
        for (const ComPtr<Item>& child : section->children()) known[{s.kind, Upper(child->name())}] = child;
    // Every entry is matched before the sections change; a new item is
    // made (and may throw) before any item is touched.
    struct Placed {
      const DeclEntry& entry;
      ComPtr<Item> item;
      bool reused;  // takes the entry once the sections have let go of it
    };
    std::map<LONG, std::vector<Placed>> placed;
    for (const DeclSection& s : read) {
      for (const DeclEntry& entry : s.items) {
        const LONG kind = static_cast<LONG>(s.kind);
        ComPtr<Item> same = TakeItem(known, std::pair<LONG, std::string>{kind, Upper(entry.name)});
        const bool reused = same != nullptr;
        placed[kind].push_back({entry, reused ? same : MakeItem(shared_, entry), reused});
      }
    }
    for (const auto& s : kSections) {
      Item* section = Section(s.kind);
      if (!section) continue;
      while (!section->children().empty()) {
        ComPtr<Item> child = section->children().back();
        section->Remove(child.Get());
        child->DetachTree();
        removed_[{s.kind, Upper(child->name())}] = child;
      }
      for (Placed& p : placed[s.kind]) {
        removed_.erase({s.kind, Upper(p.item->name())});
        section->Adopt(p.reused ? MakeItem(shared_, p.entry, p.item) : p.item, -1);
      }
    }
    return S_OK;
  });
}

HRESULT Editor::get_LastRefusal(BSTR* text, LONG* result) {
  return Guarded(IIfxEditor::iid, [&]() -> HRESULT {
    if (text) *text = Bstr(lastRefusal_).Detach();
    if (result) *result = lastResult_;
    return S_OK;
  });
}

HRESULT Editor::EnumConnectionPoints(IEnumConnectionPoints** pp) {
  return Guarded(IConnectionPointContainer::iid, [&]() -> HRESULT {
    return com::EnumConnectionPointsOf({&events_}, pp);
  });
}
HRESULT Editor::FindConnectionPoint(REFIID riid, IConnectionPoint** pp) {
  return Guarded(IConnectionPointContainer::iid, [&]() -> HRESULT {
    return com::FindConnectionPointIn({&events_}, riid, pp);
  });
}

}  // namespace tk::ifx
