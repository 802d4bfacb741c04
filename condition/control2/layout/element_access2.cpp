/*
 * Answers questions about condition elements for the drawing code by querying the needed COM
 * interface from a bare IUnknown. A missing interface or a failing call becomes null, -1, false or
 * an empty string, so callers handle one neutral answer and no HRESULT. The free functions do the
 * work for types, online states and LAD links, and CElementAccess2 offers the same answers through
 * the interface of the shared framework, adding the operand queries. Nothing is cached: each
 * question goes to the element again.
 */
#include "condition/control2/layout/element_access2.h"

#include "platform/com/bstr.h"

namespace pel2 {

// Going through ICondElement gives the figures one kind of pointer for an element, whichever
// interface the caller held. Null, or an object that is no element, gives null.
ComPtr<IUnknown> AsElement(IUnknown* any) {
  ComPtr<ICondElement> e = Query<ICondElement>(any);
  return ComPtr<IUnknown>(e.Get());
}

LONG TypeOf(IUnknown* element) {
  ComPtr<ICondElement> e = Query<ICondElement>(element);
  LONG type = 0;
  if (!e || FAILED(e->get_Type(&type))) return -1;
  return type;
}

LONG OnlineState(IUnknown* element, StateOf which) {
  ComPtr<ICondElement> e = Query<ICondElement>(element);
  if (!e) return -1;
  LONG state = 0;
  // Starting from E_FAIL makes a value outside the three cases end in -1 rather than in the 0 that
  // state was set to.
  HRESULT hr = E_FAIL;
  switch (which) {
    case StateOf::in: hr = e->get_OnlineStateIn(&state); break;
    case StateOf::self: hr = e->get_OnlineStateSelf(&state); break;
    case StateOf::out: hr = e->get_OnlineStateOut(&state); break;
  }
  return SUCCEEDED(hr) ? state : -1;
}

namespace {

ComPtr<IUnknown> Elem(const ComPtr<ICondKopNavigator>& n) { return AsElement(n.Get()); }

}  // namespace

// The answer comes back as a navigator and is turned into an element pointer by Elem. A call that
// succeeds but leaves next null also ends in null, because Query accepts a null pointer.
ComPtr<IUnknown> Neighbour(IUnknown* element, pel::LadLink link) {
  ComPtr<ICondKopNavigator> nav = Query<ICondKopNavigator>(element);
  if (!nav) return nullptr;
  ComPtr<ICondKopNavigator> next;
  HRESULT hr = E_FAIL;
  switch (link) {
    case pel::LadLink::left: hr = nav->GetLeft(&next); break;
    case pel::LadLink::right: hr = nav->GetRight(&next); break;
    case pel::LadLink::up: hr = nav->GetUpper(&next); break;
    case pel::LadLink::down: hr = nav->GetLower(&next); break;
  }
  if (FAILED(hr)) return nullptr;
  return Elem(next);
}

ComPtr<IUnknown> Uppermost(IUnknown* element) {
  ComPtr<ICondKopNavigator> nav = Query<ICondKopNavigator>(element);
  ComPtr<ICondKopNavigator> out;
  if (!nav || FAILED(nav->GetUppermost(&out))) return nullptr;
  return Elem(out);
}

ComPtr<IUnknown> Lowermost(IUnknown* element) {
  ComPtr<ICondKopNavigator> nav = Query<ICondKopNavigator>(element);
  ComPtr<ICondKopNavigator> out;
  if (!nav || FAILED(nav->GetLowermost(&out))) return nullptr;
  return Elem(out);
}

// Asks only for the existence of the link and does not fetch the neighbour. Failure counts as no
// link.
bool HasNeighbour(IUnknown* element, pel::LadLink link) {
  ComPtr<ICondKopNavigator> nav = Query<ICondKopNavigator>(element);
  if (!nav) return false;
  VARIANT_BOOL has = VARIANT_FALSE;
  HRESULT hr = E_FAIL;
  switch (link) {
    case pel::LadLink::left: hr = nav->HasLeft(&has); break;
    case pel::LadLink::right: hr = nav->HasRight(&has); break;
    case pel::LadLink::up: hr = nav->HasUpper(&has); break;
    case pel::LadLink::down: hr = nav->HasLower(&has); break;
  }
  return IsTrue(hr, has);
}

std::string AnsiText(BSTR text) { return text ? tk::com::BstrToCp1252(text) : std::string(); }

ComPtr<IUnknown> CElementAccess2::ElementOf(IUnknown* any) const { return AsElement(any); }
// The pel2:: prefix is needed: inside the class the plain name finds this method first, which
// would then call itself without end. The same holds for Neighbour below.
LONG CElementAccess2::TypeOf(IUnknown* element) const { return pel2::TypeOf(element); }

ComPtr<IUnknown> CElementAccess2::OwnerOf(IUnknown* element) const {
  ComPtr<ICondElement> e = Query<ICondElement>(element);
  ComPtr<ICondElement> owner;
  if (!e || FAILED(e->get_Owner(&owner))) return nullptr;
  return ComPtr<IUnknown>(owner.Get());
}

ComPtr<IUnknown> CElementAccess2::Neighbour(IUnknown* element, pel::LadLink link) const {
  return pel2::Neighbour(element, link);
}

LONG CElementAccess2::OnlineStateOf(IUnknown* element, StateOf which) const {
  return OnlineState(element, which);
}

namespace {

// The getter is passed as a member pointer, so absolute text, symbolic text and formal name share
// one path. An empty result can therefore mean an empty text, no operand or a failed call.
std::string OperandString(IUnknown* operand, HRESULT (ICondOperand::*get)(BSTR*)) {
  ComPtr<ICondOperand> op = Query<ICondOperand>(operand);
  if (!op) return {};
  tk::com::Bstr text;
  return SUCCEEDED(((*op).*get)(&text)) ? AnsiText(text) : std::string();
}

}  // namespace

std::string CElementAccess2::OperandText(IUnknown* operand, bool symbolic) const {
  return OperandString(operand, symbolic ? &ICondOperand::get_SymbolicText : &ICondOperand::get_AbsoluteText);
}

bool CElementAccess2::OperandFlagOf(IUnknown* operand, pel::OperandFlag flag) const {
  // op may be null here; ReadBool answers false for that, so the cases need no check of their own.
  ComPtr<ICondOperand> op = Query<ICondOperand>(operand);
  switch (flag) {
    case pel::OperandFlag::editable:
      return ReadBool(op.Get(), &ICondOperand::get_IsEditable);
    case pel::OperandFlag::correct:
      return ReadBool(op.Get(), &ICondOperand::get_IsCorrect);
    case pel::OperandFlag::real:
      return ReadBool(op.Get(), &ICondOperand::get_IsOperand);
  }
  return false;
}

std::string CElementAccess2::FormalNameOf(IUnknown* operand) const {
  return OperandString(operand, &ICondOperand::get_FormalName);
}

bool CElementAccess2::SetOperandText(IUnknown* operand, const std::string& text) const {
  ComPtr<ICondOperand> op = Query<ICondOperand>(operand);
  if (!op) return false;
  // The text arrives in code page 1252, the same encoding that AnsiText gives out, so a text that
  // was read can be written back unchanged in form.
  tk::com::Bstr value = tk::com::Bstr::FromCp1252(text);
  return SUCCEEDED(op->put_Text(value.Get()));
}

bool CElementAccess2::IsOwnersOperator(IUnknown* operand) const {
  ComPtr<ICondElement> self = Query<ICondElement>(operand);
  ComPtr<ICondElement> owner;
  // Walks from the operand up to its owner and back down to the owner's operator. An owner without
  // an operand list has no operator, so the answer is false.
  if (!self || FAILED(self->get_Owner(&owner)) || !owner) return false;
  ComPtr<ICondOperandList> list = Query<ICondOperandList>(owner.Get());
  ComPtr<ICondElement> op;
  if (!list || FAILED(list->get_OperatorElement(&op)) || !op) return false;
  // One COM object can show different pointers for different interfaces, so identity is asked for
  // instead of comparing the pointers.
  return tk::com::IsSameObject(op.Get(), operand);
}

const CElementAccess2& CElementAccess2::Instance() {
  static const CElementAccess2& instance = *new CElementAccess2;
  return instance;
}

}  // namespace pel2
