#include "condition/model/com/check_strings.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/base/codepage.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/guard.h"

namespace zem {

using tk::com::ComPtr;

namespace {

// Every server the condition may come from: in-process server or handler,
// local or remote server.
constexpr DWORD kConditionContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// The short form the bool strings are compared in: short operators and
// function forms, no ids, symbols or typed comparators.
constexpr LONG kNormalForm = zemShortOPs | zemNewForms;

template <class F>
HRESULT Guarded(F&& body) noexcept {
  return tk::com::CallGuarded(CLSID_ZemCheckStrings3, ICheckStrings3::iid, std::forward<F>(body));
}

// Steps shared by the three comparisons: the argument rules, one condition
// object for both texts (`normalise` reads a text into it and writes it
// back: an empty text when it could not be read or written), and the
// comparison of the written forms. A text the condition refuses leaves its
// network as it was, so B's written form would be A's: a refused text has
// no written form.
HRESULT CompareWith(BSTR a, BSTR b, VARIANT_BOOL* equal, const std::function<void(ICondition3*)>& prepare,
                    const std::function<HRESULT(ICondition3*, BSTR, BSTR*)>& normalise) {
  if (!equal) return E_POINTER;
  if (SysStringLen(a) == 0 && SysStringLen(b) == 0) {
    *equal = VARIANT_TRUE;
    return S_OK;
  }
  if (!a || !b) return E_INVALIDARG;
  *equal = VARIANT_FALSE;
  ComPtr<ICondition3> condition;
  const HRESULT created =
      CoCreateInstance(CLSID_Condition3, nullptr, kConditionContext, ICondition3::iid, condition.PutVoid());
  if (FAILED(created) || !condition) return E_FAIL;
  prepare(condition.Get());
  tk::com::Bstr normalA, normalB;
  for (auto [text, normal] : {std::pair{a, std::addressof(normalA)}, std::pair{b, std::addressof(normalB)}}) {
    const HRESULT hr = normalise(condition.Get(), text, &*normal);
    // A reading that this version of the server does not have fails as
    // such, not as a bad text.
    if (hr == E_NOTIMPL) return E_NOTIMPL;
    if (SysStringLen(normal->Get()) == 0 && SysStringLen(text) != 0) return E_INVALIDARG;
  }
  if (SysStringLen(normalA.Get()) != SysStringLen(normalB.Get())) return S_OK;
  const std::string upperA = tk::AnsiUpper(tk::com::BstrToUtf8(normalA.Get()));
  const std::string upperB = tk::AnsiUpper(tk::com::BstrToUtf8(normalB.Get()));
  *equal = upperA == upperB ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

}  // namespace

HRESULT CZemCheckStrings::Create(REFIID riid, void** ppv) noexcept {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  return Guarded([&]() -> HRESULT {
    ComPtr<CZemCheckStrings> object;
    const HRESULT hr = tk::com::CreateComObject(&object);
    if (FAILED(hr)) return hr;
    return object->QueryInterface(riid, ppv);
  });
}

HRESULT CZemCheckStrings::Compare(BSTR bstrA, BSTR bstrB, VARIANT_BOOL* bEqual) {
  return Guarded([&] {
    return CompareWith(
        bstrA, bstrB, bEqual, [](ICondition3*) {},
        [](ICondition3* c, BSTR text, BSTR* normal) -> HRESULT {
          const HRESULT hr = c->SetBoolString(text);
          if (hr == E_NOTIMPL) return hr;
          if (FAILED(hr)) return S_OK;  // unread: no written form
          c->GetBoolString(static_cast<StringOptionsConstants>(kNormalForm), normal);
          return S_OK;
        });
  });
}

HRESULT CZemCheckStrings::CompareXML(StringOptionsConstants Options, BSTR bstrA, BSTR bstrB,
                                     VARIANT_BOOL* bEqual) {
  return CompareXMLInLanguage(zemFUP, Options, bstrA, bstrB, bEqual);
}

HRESULT CZemCheckStrings::CompareXMLInLanguage(ConditionConstants newVal, StringOptionsConstants Options,
                                               BSTR bstrA, BSTR bstrB, VARIANT_BOOL* bEqual) {
  return Guarded([&] {
    return CompareWith(
        bstrA, bstrB, bEqual, [newVal](ICondition3* c) { c->put_Language(newVal); },
        [Options](ICondition3* c, BSTR text, BSTR* normal) -> HRESULT {
          const HRESULT hr = c->SetXmlString(Options, text);
          if (hr == E_NOTIMPL) return hr;
          if (FAILED(hr)) return S_OK;  // unread: no written form
          c->GetXmlString(Options, normal);
          return S_OK;
        });
  });
}

}  // namespace zem
