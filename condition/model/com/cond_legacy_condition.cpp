// The members of the earlier condition table that hand out the network's
// elements: start element, lookup by id, validity, and removing a selection
// (as Condition3's remove command, so that undo and the events see it).
#include "condition/model/com/cond_legacy_elements.h"
#include "condition/model/com/cond_server.h"
#include "condition/model/elements/element.h"
#include "platform/com/errorinfo.h"
#include "platform/com/variant.h"

namespace zem {

using tk::com::ComPtr;

namespace {

// The text, the interface and the code go to ReportErrorFrom with the condition's ProgID as
// source, and its result is what the calling method returns, so a refusal is a single return
// statement.
HRESULT RefuseFromCondition(std::string_view what, REFIID iid, HRESULT hr) {
  return tk::com::ReportErrorFrom(condserver::kProgIdCondition, what, iid, hr);
}

// Shared answer of the UnusedNN entries below. They are defined so that their slots in the method
// table stay filled: COM callers reach a method by its position, and dropping a slot would shift
// the ones after it.
HRESULT NotOffered() {
  return RefuseFromCondition("Not implemented by the condition server!", pel2::ICondition::iid, E_NOTIMPL);
}

}  // namespace

HRESULT CCondServer::get_StartElement(pel2::ICondElement** element) {
  return Guarded([&]() -> HRESULT {
    if (!element) return RefuseFromCondition("Null pointer assignment!", pel2::ICondition::iid, E_POINTER);
    *element = nullptr;
    ComPtr<IConditionElement> start;
    const HRESULT hr = inner_->get_StartElement(&start);
    if (FAILED(hr)) return hr;
    // A null start element needs no test here, as Hand answers it with S_FALSE and leaves the
    // caller's pointer null.
    return legacy_->Hand(start.Get(), element);
  });
}

HRESULT CCondServer::GetElementByID(LONG id, pel2::ICondElement** element) {
  return Guarded([&]() -> HRESULT {
    if (!element) return RefuseFromCondition("Null pointer assignment!", pel2::ICondition::iid, E_POINTER);
    *element = nullptr;
    ComPtr<IConditionElement> found;
    const HRESULT hr = inner_->LookUp(id, &found);
    if (FAILED(hr)) return hr;
    // A lookup can succeed without finding an element. The caller then gets S_FALSE and a null
    // pointer, so SUCCEEDED alone does not prove that there is an element.
    if (!found) return S_FALSE;
    return legacy_->Hand(found.Get(), element);
  });
}

// Valid: an element of this condition's network that has not been removed.
HRESULT CCondServer::IsElementValid(pel2::ICondElement* element, VARIANT_BOOL* valid) {
  return Guarded([&]() -> HRESULT {
    if (!valid) return RefuseFromCondition("Null pointer assignment!", pel2::ICondition::iid, E_POINTER);
    *valid = VARIANT_FALSE;
    CElement* behind = CLegacyElements::Behind(element);
    // A null pointer or an object of another server is no error here: Behind finds no element, and
    // the answer is S_OK with VARIANT_FALSE.
    if (!behind) return S_OK;
    return inner_->IsValidConditionElement(behind->Face(), valid);
  });
}

HRESULT CCondServer::CanRemoveMany(VARIANT selection, VARIANT_BOOL* can) {
  return Guarded([&]() -> HRESULT {
    if (!can) return RefuseFromCondition("Null pointer assignment!", pel2::ICondition2::iid, E_POINTER);
    *can = VARIANT_FALSE;
    // ToInner initialises its target without clearing it, so it is given a fresh variant. An empty
    // selection arrives at the condition as an array of no elements.
    tk::com::Variant inner;
    if (FAILED(CLegacyElements::ToInner(selection, &inner)))
      return RefuseFromCondition("Invalid parameter!", pel2::ICondition2::iid, E_INVALIDARG);
    const HRESULT hr = inner_->CanRemoveMany(inner, can);
    // With S_FALSE the flag is set back to false, whatever the inner call wrote into it.
    if (hr == S_FALSE) *can = VARIANT_FALSE;
    return hr;
  });
}

HRESULT CCondServer::RemoveMany(VARIANT selection, pel2::ICondElement** select) {
  return Guarded([&]() -> HRESULT {
    if (!select) return RefuseFromCondition("Null pointer assignment!", pel2::ICondition2::iid, E_POINTER);
    *select = nullptr;
    tk::com::Variant inner;
    if (FAILED(CLegacyElements::ToInner(selection, &inner)))
      return RefuseFromCondition("Invalid parameter!", pel2::ICondition2::iid, E_INVALIDARG);
    ComPtr<IConditionElement> next;
    const HRESULT hr = inner_->RemoveManyEx(inner, &next);
    if (FAILED(hr)) return hr;
    // Hand's result is not looked at, because the removal has taken place by now. The caller gets
    // the removal's own code, and a null pointer if there is nothing to select.
    if (next) legacy_->Hand(next.Get(), select);
    return hr;
  });
}

HRESULT CCondServer::QueryOtherInterface(REFIID riid, void** ppv) {
  if (riid != pel2::IClipboardActions::iid) return E_NOINTERFACE;
  // Each query makes a new clipboard object. It gets this object's IUnknown as owner, so that
  // queries for other interfaces lead back to the condition, and Condition3's object as the one
  // that does the work.
  return HandLegacyClipboard(GetUnknown(), inner_.Get(), legacy_, ppv);
}

// Entries of the table whose meaning this server does not know.
HRESULT CCondServer::Unused12() { return NotOffered(); }
HRESULT CCondServer::Unused15() { return NotOffered(); }
HRESULT CCondServer::Unused16() { return NotOffered(); }
HRESULT CCondServer::Unused17() { return NotOffered(); }
HRESULT CCondServer::Unused18() { return NotOffered(); }
HRESULT CCondServer::Unused19() { return NotOffered(); }
HRESULT CCondServer::Unused20() { return NotOffered(); }
HRESULT CCondServer::Unused23() { return NotOffered(); }
HRESULT CCondServer::Unused24() { return NotOffered(); }
HRESULT CCondServer::Unused32() { return NotOffered(); }
HRESULT CCondServer::Unused33() { return NotOffered(); }
HRESULT CCondServer::Unused34() { return NotOffered(); }
HRESULT CCondServer::Unused35() { return NotOffered(); }
HRESULT CCondServer::Unused38() { return NotOffered(); }
HRESULT CCondServer::Unused39() { return NotOffered(); }
HRESULT CCondServer::Unused40() { return NotOffered(); }
HRESULT CCondServer::Unused41() { return NotOffered(); }
HRESULT CCondServer::Unused42() { return NotOffered(); }
HRESULT CCondServer::Unused43() { return NotOffered(); }
HRESULT CCondServer::Unused44() { return NotOffered(); }
HRESULT CCondServer::Unused45() { return NotOffered(); }
HRESULT CCondServer::Unused48() { return NotOffered(); }
HRESULT CCondServer::Unused49() { return NotOffered(); }
HRESULT CCondServer::Unused50() { return NotOffered(); }

}  // namespace zem
