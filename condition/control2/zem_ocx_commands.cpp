// The control's commands: an insert or a remove on the one element
// selected goes to that element, which decides and does it; in version 2
// several selected elements are removed through the condition. A LAD
// branch close that the element refuses is tried again on the element
// drawn above the open branch next to it (version 2).
#include "condition/common/cmd_strategy.h"
#include "condition/common/graphic.h"
#include "condition/common/graphic_obj.h"
#include "condition/control2/user_interactor.h"
#include "condition/control2/zem_ocx.h"
#include "platform/com/variant.h"

namespace pellegacy {

using tk::com::ComPtr;

namespace {

constexpr const char* kNullPointer = "Null pointer assignment!";
constexpr const char* kNoGraphic = "No graphic available!";
constexpr const char* kNoSupport = "Data server does not support required functionality!";
constexpr const char* kUnknownCommand = "Unknown command received!";
constexpr LONG kKopOpen = 6;        // a branch opening
constexpr LONG kKopOpenBranch = 9;  // an open branch waiting for its close
constexpr LONG kCmdKopTarget = 6;   // a coil: never inserted by command
constexpr LONG kCmdFupAssign = 22;  // an assignment: never inserted by command

// The element type an insert command passes to the element; 0 for a
// command that inserts nothing.
LONG InsertedType(LONG id) {
  static constexpr std::pair<LONG, LONG> kTypes[] = {{1, 2},   {2, 3},   {3, 4},   {4, 6},   {5, 7},
                                                     {17, 11}, {18, 10}, {19, 14}, {20, 15}, {21, 13}};
  for (const auto& [command, type] : kTypes)
    if (command == id) return type;
  return 0;
}

bool IsClipboardCommand(LONG id) {
  return id == pel::kCmdCutElements || id == pel::kCmdCopyElements || id == pel::kCmdPasteElements;
}

template <class I>
ComPtr<I> CommandQuery(IUnknown* from) {
  ComPtr<I> out;
  if (from != nullptr) from->QueryInterface(I::iid, out.PutVoid());
  return out;
}

LONG TypeOf(pel2::ICondElement* element) {
  LONG type = -1;
  if (element != nullptr) element->get_Type(&type);
  return type;
}

// The element a refused branch close is tried on: the element of the
// figure above the open branch (the element itself, or its right
// neighbour); null when there is none.
ComPtr<pel2::ICondElement> OpenBranchPartner(pel::CGraphic* graphic, pel2::ICondElement* element) {
  if (graphic == nullptr || element == nullptr) return {};
  ComPtr<pel2::ICondElement> branch;
  const LONG type = TypeOf(element);
  if (type == kKopOpenBranch) {
    branch = ComPtr<pel2::ICondElement>(element);
  } else if (type != kKopOpen) {
    ComPtr<pel2::ICondKopNavigator> right;
    if (const auto navigator = CommandQuery<pel2::ICondKopNavigator>(element);
        navigator && SUCCEEDED(navigator->GetRight(&right)) && right) {
      if (auto neighbour = CommandQuery<pel2::ICondElement>(right.Get());
          TypeOf(neighbour.Get()) == kKopOpenBranch)
        branch = neighbour;
    }
  }
  if (!branch) return {};
  pel::CGraphicObj* figure = graphic->FindFigure(branch.Get());
  pel::CGraphicObj* above = figure != nullptr ? graphic->FigureAbove(figure) : nullptr;
  return above != nullptr ? CommandQuery<pel2::ICondElement>(above->Element()) : ComPtr<pel2::ICondElement>();
}

}  // namespace

HRESULT CZemOcx::CanDoOnElement(IUnknown* element, LONG id, BOOL* out) {
  if (out == nullptr) return Fail(kNullPointer, E_POINTER);
  *out = FALSE;
  if (locked_) return S_FALSE;
  if (id == kCmdKopTarget || id == kCmdFupAssign) return S_FALSE;
  const ComPtr<pel2::ICondElement> target = CommandQuery<pel2::ICondElement>(element);
  if (!target) return Fail(kNoSupport, E_UNEXPECTED);
  VARIANT_BOOL can = VARIANT_FALSE;
  HRESULT hr = S_FALSE;
  if (const LONG type = InsertedType(id); type != 0) {
    hr = target->CanInsert(type, insertMode_, &can);
    if (hr == S_FALSE && version_ == 2 && id == pel::kCmdInsertKopClose)
      if (const auto partner = OpenBranchPartner(Graphic(), target.Get()))
        hr = partner->CanInsert(type, insertMode_, &can);
  } else if (id == pel::kCmdRemoveElements) {
    hr = target->CanRemove(&can);
  } else if (version_ == 2 && IsClipboardCommand(id)) {
    return Fail("Cut, copy and paste of condition elements are not available!", E_NOTIMPL);
  } else {
    return Fail(kUnknownCommand, E_INVALIDARG);
  }
  *out = SUCCEEDED(hr) && can != VARIANT_FALSE ? TRUE : FALSE;
  return hr;
}

HRESULT CZemOcx::DoOnElement(IUnknown* element, LONG id) {
  const ComPtr<pel2::ICondElement> target = CommandQuery<pel2::ICondElement>(element);
  if (!target) return Fail(kNoSupport, E_UNEXPECTED);
  ComPtr<pel2::ICondElement> select;
  HRESULT hr = S_FALSE;
  if (const LONG type = InsertedType(id); type != 0) {
    hr = target->Insert(type, insertMode_, &select);
    if (hr == S_FALSE && version_ == 2 && id == pel::kCmdInsertKopClose)
      if (const auto partner = OpenBranchPartner(Graphic(), target.Get())) {
        select.Reset();
        hr = partner->Insert(type, insertMode_, &select);
      }
  } else if (id == kCmdKopTarget || id == kCmdFupAssign) {
    hr = S_FALSE;
  } else if (id == pel::kCmdRemoveElements) {
    hr = target->Remove(&select);
  } else if (version_ == 2 && IsClipboardCommand(id)) {
    return Fail("Cut, copy and paste of condition elements are not available!", E_NOTIMPL);
  } else {
    return Fail(kUnknownCommand, E_INVALIDARG);
  }
  // Also after a failure: the element given back, else the default one.
  if (CUserInteractor* input = Input()) input->Select(select.Get(), true, true, true);
  return hr;
}

HRESULT CZemOcx::CanDoOnSelection(LONG id, BOOL* out) {
  ComPtr<pel2::ICondition2> condition;
  if (const HRESULT hr = condition_ ? condition_.As(&condition) : E_NOINTERFACE; FAILED(hr))
    return Fail(kNoSupport, hr);
  if (IsClipboardCommand(id))
    return Fail("Cut, copy and paste of condition elements are not available!", E_NOTIMPL);
  if (id != pel::kCmdRemoveElements) return Fail(kUnknownCommand, E_INVALIDARG);
  tk::com::Variant selection;
  Input()->Selection().GetSelectionVariant(&selection);
  VARIANT_BOOL can = VARIANT_FALSE;
  const HRESULT hr = condition->CanRemoveMany(selection, &can);
  *out = SUCCEEDED(hr) && can != VARIANT_FALSE ? TRUE : FALSE;
  return hr;
}

HRESULT CZemOcx::DoOnSelection(LONG id) {
  ComPtr<pel2::ICondition2> condition;
  if (const HRESULT hr = condition_ ? condition_.As(&condition) : E_NOINTERFACE; FAILED(hr))
    return Fail(kNoSupport, hr);
  if (IsClipboardCommand(id))
    return Fail("Cut, copy and paste of condition elements are not available!", E_NOTIMPL);
  if (id != pel::kCmdRemoveElements) return Fail(kUnknownCommand, E_INVALIDARG);
  tk::com::Variant selection;
  Input()->Selection().GetSelectionVariant(&selection);
  ComPtr<pel2::ICondElement> select;
  const HRESULT hr = condition->RemoveMany(selection, &select);
  if (CUserInteractor* input = Input()) input->Select(select.Get(), true, true, true);
  return hr;
}

HRESULT CZemOcx::DoCommand(LONG nID) {
  if (Graphic() == nullptr) return Fail(kNoGraphic, E_FAIL);
  if (version_ != 2 && locked_) return S_FALSE;
  CUserInteractor* input = Input();
  if (input == nullptr)
    return version_ == 2 ? Fail("No user interface available!", E_FAIL)
                         : Fail("Selection set invalid!", E_FAIL);
  const pel::CSelectionSet& selection = input->Selection();
  if (selection.IsEmpty()) return S_FALSE;
  if (selection.GetCount() == 1 && !(version_ == 2 && IsClipboardCommand(nID))) {
    // Held: the command rebuilds the drawing and its figures with it.
    const ComPtr<IUnknown> element(selection.GetFirstObject()->Element());
    if (!element) return version_ == 2 ? S_FALSE : Fail("Cannot find logical element!", E_FAIL);
    return DoOnElement(element.Get(), nID);
  }
  return version_ == 2 ? DoOnSelection(nID) : S_FALSE;
}

HRESULT CZemOcx::CanDoCommand(LONG nID, BOOL* pbCanDo) {
  if (pbCanDo == nullptr) return Fail(kNullPointer, E_POINTER);
  *pbCanDo = FALSE;
  if (version_ == 2 && locked_) return S_FALSE;
  CUserInteractor* input = Input();
  if (input == nullptr || input->Selection().IsEmpty()) return S_FALSE;
  const pel::CSelectionSet& selection = input->Selection();
  if (selection.GetCount() == 1 && !(version_ == 2 && IsClipboardCommand(nID))) {
    IUnknown* element = selection.GetFirstObject()->Element();
    return element != nullptr ? CanDoOnElement(element, nID, pbCanDo) : S_FALSE;
  }
  return version_ == 2 ? CanDoOnSelection(nID, pbCanDo) : S_FALSE;
}

HRESULT CZemOcx::CanDoCommandAt(LONG nID, LONG nPosX, LONG nPosY, BOOL* pbCanDo) {
  if (pbCanDo == nullptr) return Fail(kNullPointer, E_POINTER);
  *pbCanDo = FALSE;
  if (version_ == 2 && locked_) return S_FALSE;
  if (Graphic() == nullptr) return Fail(kNoGraphic, E_FAIL);
  pel::CGraphicObj* figure = Graphic()->FigureAt(CPoint(nPosX, nPosY));
  if (figure == nullptr || figure->Element() == nullptr) return S_FALSE;
  return CanDoOnElement(figure->Element(), nID, pbCanDo);
}

}  // namespace pellegacy
