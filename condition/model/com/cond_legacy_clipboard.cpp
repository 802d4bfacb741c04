// The clipboard actions of the earlier condition family: the condition and
// each element of the family answer them by passing the calls on to the
// clipboard actions of the Condition3 condition or element behind, with
// the family's elements turned into Condition3's on the way in and back on
// the way out. Every change they make is one of Condition3's commands, so
// undo and the condition's events see it.
#include <utility>
#include <vector>

#include "condition/model/com/cond_legacy_elements.h"
#include "condition/model/elements/element.h"
#include "condition/model/include/cond_server_interfaces.h"
#include "platform/com/errorinfo.h"
#include "platform/com/guard.h"
#include "platform/com/object.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace zem {

using tk::com::ComPtr;

namespace {

constexpr const char* kClipboardSource = condserver::kProgIdCondition;

HRESULT RefuseClipboard(std::string_view what, HRESULT hr) {
  return tk::com::ReportErrorFrom(kClipboardSource, what, pel2::IClipboardActions::iid, hr);
}

class CLegacyClipboard final : public tk::com::ComObject<pel2::IClipboardActions> {
  using ComBase = tk::com::ComObject<pel2::IClipboardActions>;

 public:
  CLegacyClipboard(ComPtr<IUnknown> owner, ComPtr<::IClipboardActions> inner,
                   std::shared_ptr<CLegacyElements> table)
      : owner_(std::move(owner)), inner_(std::move(inner)), table_(std::move(table)) {}

  // A tear-off: its own interface here, everything else (IUnknown's
  // identity included) from its owner.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == pel2::IClipboardActions::iid) return ComBase::QueryInterface(riid, ppv);
    return owner_->QueryInterface(riid, ppv);
  }

  HRESULT CanCopy(VARIANT selection, VARIANT_BOOL* can) override {
    return WithSelection(selection, [&](const VARIANT& inner) { return inner_->CanCopy(inner, can); });
  }
  HRESULT Copy(VARIANT selection, IDataObject** data) override {
    return WithSelection(selection, [&](const VARIANT& inner) { return inner_->Copy(inner, data); });
  }
  HRESULT CanCut(VARIANT selection, VARIANT_BOOL* can) override {
    return WithSelection(selection, [&](const VARIANT& inner) { return inner_->CanCut(inner, can); });
  }
  HRESULT Cut(VARIANT* selection, IDataObject** data) override {
    return WithLeftSelection(selection, [&](VARIANT* inner) { return inner_->Cut(inner, data); });
  }
  HRESULT CanPaste(VARIANT selection, LONG format, VARIANT data, LONG insertMode,
                   VARIANT_BOOL* can) override {
    return WithSelection(selection, [&](const VARIANT& inner) {
      return inner_->CanPaste(inner, format, data, static_cast<InsertModeConstants>(insertMode), can);
    });
  }
  HRESULT Paste(VARIANT* selection, LONG format, VARIANT data, LONG insertMode) override {
    return WithLeftSelection(selection, [&](VARIANT* inner) {
      return inner_->Paste(inner, format, data, static_cast<InsertModeConstants>(insertMode));
    });
  }
  HRESULT get_AllowedDragEffects(VARIANT selection, LONG* effects) override {
    return WithSelection(
        selection, [&](const VARIANT& inner) { return inner_->get_AllowedDragEffects(inner, effects); });
  }
  HRESULT get_AllowedDropEffects(LONG* effects) override {
    return Guarded([&] { return inner_->get_AllowedDropEffects(effects); });
  }
  HRESULT get_DragDropData(VARIANT selection, IDataObject** data) override {
    return WithSelection(selection,
                         [&](const VARIANT& inner) { return inner_->get_DragDropData(inner, data); });
  }
  HRESULT CanDrop(LONG format, VARIANT data, VARIANT_BOOL internal, LONG effect, pel2::ICondElement** element,
                  VARIANT_BOOL* can) override {
    return Guarded([&]() -> HRESULT {
      if (!element) return RefuseClipboard("Null pointer assignment!", E_POINTER);
      *element = nullptr;
      ComPtr<IConditionElement> to;
      const HRESULT hr = inner_->CanDrop(format, data, internal, effect, &to, can);
      if (SUCCEEDED(hr) && to) table_->Hand(to.Get(), element);
      return hr;
    });
  }
  HRESULT Drop(LONG format, VARIANT data, VARIANT_BOOL internal, LONG effect) override {
    return Guarded([&] { return inner_->Drop(format, data, internal, effect); });
  }
  HRESULT Dropped(LONG effectUsed, VARIANT selection, pel2::ICondElement** element) override {
    return WithSelection(selection, [&](const VARIANT& inner) -> HRESULT {
      if (!element) return RefuseClipboard("Null pointer assignment!", E_POINTER);
      *element = nullptr;
      ComPtr<IConditionElement> next;
      const HRESULT hr = inner_->Dropped(effectUsed, inner, &next);
      if (SUCCEEDED(hr) && next) table_->Hand(next.Get(), element);
      return hr;
    });
  }
  HRESULT Close() override {
    return Guarded([&] { return inner_->Close(); });
  }

 private:
  template <class F>
  HRESULT Guarded(F&& body) {
    return tk::com::CallGuardedFrom(kClipboardSource, pel2::IClipboardActions::iid, std::forward<F>(body));
  }

  // The family's selection as Condition3 takes it: empty stays empty, one
  // element becomes that element, an array an array.
  static HRESULT ToInner(const VARIANT& selection, tk::com::Variant& inner) {
    inner.Clear();
    if (selection.vt == VT_EMPTY) return S_OK;
    if (selection.vt == VT_DISPATCH || selection.vt == VT_UNKNOWN) {
      CElement* element = CLegacyElements::Behind(selection.punkVal);
      if (!element) return E_INVALIDARG;
      inner = tk::com::Variant(element->Unknown());
      return S_OK;
    }
    return CLegacyElements::ToInner(selection, &inner);
  }

  // Condition3's elements in a selection it gave back, as the family's:
  // one as VT_DISPATCH, several as VT_ARRAY|VT_DISPATCH; elements the
  // family does not show are left out.
  HRESULT ToLegacy(const VARIANT& inner, VARIANT* out) {
    std::vector<IUnknown*> elements;
    if ((inner.vt == VT_UNKNOWN || inner.vt == VT_DISPATCH) && inner.punkVal) {
      elements.push_back(inner.punkVal);
    } else if (inner.vt == (VT_ARRAY | VT_UNKNOWN) && inner.parray) {
      LONG lower = 0, upper = -1;
      SafeArrayGetLBound(inner.parray, 1, &lower);
      SafeArrayGetUBound(inner.parray, 1, &upper);
      for (LONG i = lower; i <= upper; ++i) {
        IUnknown* element = nullptr;
        if (SUCCEEDED(SafeArrayGetElement(inner.parray, &i, &element)) && element) {
          elements.push_back(element);
          element->Release();  // the array keeps its own reference
        }
      }
    }
    std::vector<ComPtr<pel2::ICondElement>> faces;
    for (IUnknown* element : elements) {
      ComPtr<pel2::ICondElement> face;
      if (table_->Hand(element, &face) == S_OK && face) faces.push_back(std::move(face));
    }
    VariantClear(out);
    if (faces.empty()) return S_OK;
    if (faces.size() == 1) {
      out->vt = VT_DISPATCH;
      out->pdispVal = faces.front().Detach();
      return S_OK;
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_DISPATCH, 0, static_cast<ULONG>(faces.size()));
    if (!array) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(faces.size()); ++i) {
      if (FAILED(SafeArrayPutElement(array, &i, faces[static_cast<std::size_t>(i)].Get()))) {
        SafeArrayDestroy(array);
        return E_OUTOFMEMORY;
      }
    }
    out->vt = VT_ARRAY | VT_DISPATCH;
    out->parray = array;
    return S_OK;
  }

  template <class F>
  HRESULT WithSelection(const VARIANT& selection, F&& call) {
    return Guarded([&]() -> HRESULT {
      tk::com::Variant inner;
      if (FAILED(ToInner(selection, inner))) return RefuseClipboard("Invalid parameter!", E_INVALIDARG);
      return call(static_cast<const VARIANT&>(inner));
    });
  }

  // Cut and paste: the selection goes in and what the condition leaves
  // selected comes back in it.
  template <class F>
  HRESULT WithLeftSelection(VARIANT* selection, F&& call) {
    return Guarded([&]() -> HRESULT {
      if (!selection) return RefuseClipboard("Null pointer assignment!", E_POINTER);
      tk::com::Variant inner;
      if (FAILED(ToInner(*selection, inner))) return RefuseClipboard("Invalid parameter!", E_INVALIDARG);
      const HRESULT hr = call(static_cast<VARIANT*>(&inner));
      if (SUCCEEDED(hr)) {
        const HRESULT back = ToLegacy(inner, selection);
        if (FAILED(back)) return back;
      }
      return hr;
    });
  }

  ComPtr<IUnknown> owner_;
  ComPtr<::IClipboardActions> inner_;
  std::shared_ptr<CLegacyElements> table_;
};

}  // namespace

HRESULT HandLegacyClipboard(IUnknown* owner, IUnknown* inner, std::shared_ptr<CLegacyElements> table,
                            void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!owner || !inner || !table) return E_NOINTERFACE;
  ComPtr<::IClipboardActions> actions;
  // The smart pointer is filled at the end of the statement.
  const HRESULT found = inner->QueryInterface(::IClipboardActions::iid, actions.PutVoid());
  if (FAILED(found) || !actions) return E_NOINTERFACE;
  ComPtr<CLegacyClipboard> face =
      tk::com::MakeComObject<CLegacyClipboard>(ComPtr<IUnknown>(owner), std::move(actions), std::move(table));
  if (!face) return E_OUTOFMEMORY;
  return face->QueryInterface(pel2::IClipboardActions::iid, out);
}

}  // namespace zem
