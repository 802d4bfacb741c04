// The interface editor's declaration text, read the way its callers reach
// it: the server library is loaded, an editor is created through its class
// object, and the text goes in through ReadDeclarationText into an
// interface that already holds items. A refused text must say where and
// why and leave the interface as it was; a read text must be what the
// object model shows (every item reachable, named and typed), and what the
// editor writes back must read into a second editor to the same text.
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/ifxeditor/ifxeditor.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace {

using tk::com::Bstr;
using tk::com::ComPtr;
using tk::com::Variant;
using tkfuzz::Require;

constexpr char kBefore[] =
    "VAR_INPUT\r\n  start : BOOL; //go\r\nEND_VAR\r\n"
    "VAR\r\n  rec : STRUCT\r\n    x : INT := 5;\r\n  END_STRUCT;\r\nEND_VAR\r\n";

IClassFactory* Factory() {
  static IClassFactory* factory = [] {
    // Loaded for the life of the process.
    void* lib = ::dlopen(TK_IFXEDITOR_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!lib) tkfuzz::Fail(::dlerror());
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(::dlsym(lib, "DllGetClassObject"));
    Require(get != nullptr, "the server library has its class object entry");
    IClassFactory* f = nullptr;
    Require(get(CLSID_IfxEditor, IClassFactory::iid, reinterpret_cast<void**>(&f)) == S_OK && f,
            "the editor's class object");
    return f;
  }();
  return factory;
}

ComPtr<IIfxEditor> NewEditor() {
  ComPtr<IIfxEditor> editor;
  Require(Factory()->CreateInstance(nullptr, IIfxEditor::iid, reinterpret_cast<void**>(&editor)) == S_OK && editor,
          "create an editor");
  Require(editor->CreateInterface(0) == S_OK, "create the interface");
  return editor;
}

std::string Text(IIfxEditor* editor) {
  Bstr text;
  Require(editor->GetDeclarationText(Variant(), &text) == S_OK, "the declaration text");
  return text.ToUtf8();
}

HRESULT Read(IIfxEditor* editor, std::string_view text, LONG* line, std::string* message) {
  Bstr in{std::string(text)};
  BSTR why = nullptr;
  const HRESULT hr = editor->ReadDeclarationText(in.Get(), line, &why);
  Bstr owned;
  owned.Attach(why);
  *message = owned.ToUtf8();
  return hr;
}

LONG Count(IDispatch* collection) {
  Variant v;
  Require(tk::com::InvokeDispatch(collection, IFX_COLL_COUNT, DISPATCH_PROPERTYGET, {}, &v) == S_OK && v.vt == VT_I4,
          "a collection counts");
  return v.lVal;
}

// Every item is reachable through the object model and answers.
void Walk(IIfxItem* item, int depth) {
  Require(depth < 64, "items nest as deep as the reader allows");
  Bstr name, type, comment;
  Require(item->get_Name(&name) == S_OK && item->get_TypeText(&type) == S_OK && item->get_Comment(&comment) == S_OK,
          "an item answers");
  LONG level = 0, kind = 0;
  item->get_Level(&level);
  item->get_Kind(&kind);
  Variant initial;
  item->get_InitialValue(&initial);
  ComPtr<IDispatch> children;
  Require(item->ChildCollection(1, &children) == S_OK && children, "an item's children");
  const LONG n = Count(children.Get());
  for (LONG i = 0; i < n; ++i) {
    Variant v;
    Require(tk::com::InvokeDispatch(children.Get(), IFX_COLL_BY_INDEX, DISPATCH_METHOD, {Variant(static_cast<int>(i))},
                                    &v) == S_OK &&
                v.vt == VT_DISPATCH,
            "a child by index");
    ComPtr<IIfxItem> child;
    Require(v.pdispVal->QueryInterface(IIfxItem::iid, reinterpret_cast<void**>(&child)) == S_OK, "a child item");
    Walk(child.Get(), depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ComPtr<IIfxEditor> editor = NewEditor();
  LONG line = 0;
  std::string message;
  Require(Read(editor.Get(), kBefore, &line, &message) == S_OK, "the starting interface reads");
  const std::string before = Text(editor.Get());

  const HRESULT hr = Read(editor.Get(), text, &line, &message);
  if (FAILED(hr)) {
    Require(hr == E_INVALIDARG, "a refused text is an invalid argument");
    Require(line >= 1 && !message.empty(), "a refused text says where and why");
    Require(Text(editor.Get()) == before, "a refused text leaves the interface as it was");
    return 0;
  }
  Require(hr == S_OK, "a read text is taken");
  ComPtr<IIfxItem> root;
  Require(editor->get_RootItem(&root) == S_OK && root, "the interface has its root");
  Walk(root.Get(), 0);

  const std::string written = Text(editor.Get());
  ComPtr<IIfxEditor> second = NewEditor();
  Require(Read(second.Get(), written, &line, &message) == S_OK, "what the editor writes reads again");
  Require(Text(second.Get()) == written, "the declaration text is stable");
  return 0;
}
