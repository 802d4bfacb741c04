// The control's commands: an insert or a remove on the one element
// selected goes to that element, which decides and does it; in version 2
// several selected elements are removed through the condition, and cut,
// copy and paste go through the condition's clipboard actions and the
// container's clipboard. A LAD branch close that the element refuses is
// tried again on the element drawn above the open branch next to it
// (version 2).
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

// A check's answer: yes only when the call succeeded and said so.
BOOL Answer(HRESULT hr, VARIANT_BOOL can) { return SUCCEEDED(hr) && can != VARIANT_FALSE ? TRUE : FALSE; }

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

// The element's answer to a command: checked when `can` is given, run
// otherwise. The branch close that the element refuses goes to its partner.
HRESULT CZemOcx::RunOnElement(pel2::ICondElement* target, LONG id, VARIANT_BOOL* can,
                              pel2::ICondElement** select) {
  const auto call = [&](pel2::ICondElement* on, LONG type) {
    if (can != nullptr) return on->CanInsert(type, insertMode_, can);
    ComPtr<pel2::ICondElement> made;
    const HRESULT hr = on->Insert(type, insertMode_, &made);
    *select = made.Detach();
    return hr;
  };
  if (const LONG type = InsertedType(id); type != 0) {
    HRESULT hr = call(target, type);
    if (hr == S_FALSE && version_ == 2 && id == pel::kCmdInsertKopClose)
      if (const auto partner = OpenBranchPartner(Graphic(), target)) {
        if (select != nullptr && *select != nullptr) {
          (*select)->Release();
          *select = nullptr;
        }
        hr = call(partner.Get(), type);
      }
    return hr;
  }
  if (id == kCmdKopTarget || id == kCmdFupAssign) return S_FALSE;
  if (id == pel::kCmdRemoveElements) return can != nullptr ? target->CanRemove(can) : target->Remove(select);
  return Fail(kUnknownCommand, E_INVALIDARG);
}

HRESULT CZemOcx::CanDoOnElement(IUnknown* element, LONG id, BOOL* out) {
  if (out == nullptr) return Fail(kNullPointer, E_POINTER);
  *out = FALSE;
  if (locked_) return S_FALSE;
  if (id == kCmdKopTarget || id == kCmdFupAssign) return S_FALSE;
  if (version_ == 2 && IsClipboardCommand(id)) return CanDoClipboard(element, tk::com::Variant(), id, out);
  const ComPtr<pel2::ICondElement> target = CommandQuery<pel2::ICondElement>(element);
  if (!target) return Fail(kNoSupport, E_UNEXPECTED);
  VARIANT_BOOL can = VARIANT_FALSE;
  const HRESULT hr = RunOnElement(target.Get(), id, &can, nullptr);
  *out = Answer(hr, can);
  return hr;
}

HRESULT CZemOcx::DoOnElement(IUnknown* element, LONG id) {
  const ComPtr<pel2::ICondElement> target = CommandQuery<pel2::ICondElement>(element);
  if (!target) return Fail(kNoSupport, E_UNEXPECTED);
  ComPtr<pel2::ICondElement> select;
  const HRESULT hr = RunOnElement(target.Get(), id, nullptr, &select);
  SelectMade(hr, select.Get());
  return hr;
}

void CZemOcx::SelectMade(HRESULT hr, pel2::ICondElement* made) {
  // Only an element the command made or chose becomes the selection; a
  // command that did nothing or failed leaves the selection as it was.
  if (hr == S_OK && made != nullptr)
    if (CUserInteractor* input = Input()) input->Select(made, true, true, true);
}

HRESULT CZemOcx::ReadClipboard(VARIANT* data, LONG* format) {
  const ComPtr<pel::IControlClipboard> clipboard = Clipboard();
  if (!clipboard) return Fail(pel::kNoClipboardText, pel::kNoClipboard);
  return pel::ReadClipboardData(clipboard.Get(), MaxOperandLength(), data, format);
}

HRESULT CZemOcx::CanDoClipboard(IUnknown* owner, const VARIANT& selection, LONG id, BOOL* out) {
  const ComPtr<legacy::IClipboardActions> actions = CommandQuery<legacy::IClipboardActions>(owner);
  if (!actions) return Fail(kNoSupport, E_UNEXPECTED);
  VARIANT_BOOL can = VARIANT_FALSE;
  HRESULT hr = S_FALSE;
  if (id == pel::kCmdCutElements) {
    hr = actions->CanCut(selection, &can);
  } else if (id == pel::kCmdCopyElements) {
    hr = actions->CanCopy(selection, &can);
  } else {
    tk::com::Variant data;
    LONG format = 0;
    hr = ReadClipboard(&data, &format);
    if (FAILED(hr)) return hr;
    hr = actions->CanPaste(selection, format, data, insertMode_, &can);
  }
  *out = Answer(hr, can);
  return hr;
}

HRESULT CZemOcx::DoClipboard(IUnknown* owner, tk::com::Variant& selection, LONG id) {
  const ComPtr<legacy::IClipboardActions> actions = CommandQuery<legacy::IClipboardActions>(owner);
  if (!actions) return Fail(kNoSupport, E_UNEXPECTED);
  HRESULT hr = S_OK;
  if (id == pel::kCmdCutElements || id == pel::kCmdCopyElements) {
    // Asked first: the condition takes nothing out before the data have a place.
    const ComPtr<pel::IControlClipboard> clipboard = Clipboard();
    if (!clipboard) return Fail(pel::kNoClipboardText, pel::kNoClipboard);
    ComPtr<IDataObject> data;
    hr = id == pel::kCmdCutElements ? actions->Cut(&selection, &data) : actions->Copy(selection, &data);
    if (SUCCEEDED(hr) && data) hr = clipboard->SetData(data.Get());
  } else {
    tk::com::Variant data;
    LONG format = 0;
    hr = ReadClipboard(&data, &format);
    if (FAILED(hr)) return hr;
    hr = actions->Paste(&selection, format, data, insertMode_);
  }
  // A copy leaves the selection as it is; after a cut or a paste the
  // selection is what the condition left in it.
  if (SUCCEEDED(hr) && id != pel::kCmdCopyElements)
    if (CUserInteractor* input = Input()) input->SelectVariant(selection, true);
  return hr;
}

HRESULT CZemOcx::RunOnSelection(LONG id, BOOL* can) {
  ComPtr<pel2::ICondition2> condition;
  if (const HRESULT hr = condition_ ? condition_.As(&condition) : E_NOINTERFACE; FAILED(hr))
    return Fail(kNoSupport, hr);
  tk::com::Variant selection;
  Input()->Selection().GetSelectionVariant(&selection);
  if (IsClipboardCommand(id))
    return can != nullptr ? CanDoClipboard(condition.Get(), selection, id, can)
                          : DoClipboard(condition.Get(), selection, id);
  if (id != pel::kCmdRemoveElements) return Fail(kUnknownCommand, E_INVALIDARG);
  if (can != nullptr) {
    VARIANT_BOOL able = VARIANT_FALSE;
    const HRESULT hr = condition->CanRemoveMany(selection, &able);
    *can = Answer(hr, able);
    return hr;
  }
  ComPtr<pel2::ICondElement> select;
  const HRESULT hr = condition->RemoveMany(selection, &select);
  SelectMade(hr, select.Get());
  return hr;
}

HRESULT CZemOcx::RunOnSelected(LONG id, BOOL* can) {
  const pel::CSelectionSet& selection = Input()->Selection();
  HRESULT result = S_FALSE;
  const HRESULT guard = Guarded([&] {
    if (selection.GetCount() == 1 && !(version_ == 2 && IsClipboardCommand(id))) {
      // Held: a run rebuilds the drawing and its figures with it.
      const ComPtr<IUnknown> element(selection.GetFirstObject()->Element());
      if (!element)
        result = version_ == 2 || can != nullptr ? S_FALSE : Fail("Cannot find logical element!", E_FAIL);
      else
        result = can != nullptr ? CanDoOnElement(element.Get(), id, can) : DoOnElement(element.Get(), id);
    } else if (version_ == 2) {
      result = RunOnSelection(id, can);
    }
  });
  return FAILED(guard) ? guard : result;
}

HRESULT CZemOcx::DoCommand(LONG nID) {
  if (Graphic() == nullptr) return Fail(kNoGraphic, E_FAIL);
  if (version_ != 2 && locked_) return S_FALSE;
  CUserInteractor* input = Input();
  if (input == nullptr)
    return version_ == 2 ? Fail("No user interface available!", E_FAIL)
                         : Fail("Selection set invalid!", E_FAIL);
  if (input->Selection().IsEmpty()) return S_FALSE;
  return RunOnSelected(nID, nullptr);
}

HRESULT CZemOcx::CanDoCommand(LONG nID, BOOL* pbCanDo) {
  if (pbCanDo == nullptr) return Fail(kNullPointer, E_POINTER);
  *pbCanDo = FALSE;
  if (version_ == 2 && locked_) return S_FALSE;
  CUserInteractor* input = Input();
  if (input == nullptr || input->Selection().IsEmpty()) return S_FALSE;
  return RunOnSelected(nID, pbCanDo);
}

HRESULT CZemOcx::CanDoCommandAt(LONG nID, LONG nPosX, LONG nPosY, BOOL* pbCanDo) {
  if (pbCanDo == nullptr) return Fail(kNullPointer, E_POINTER);
  *pbCanDo = FALSE;
  if (version_ == 2 && locked_) return S_FALSE;
  if (Graphic() == nullptr) return Fail(kNoGraphic, E_FAIL);
  pel::CGraphicObj* figure = Graphic()->FigureAt(CPoint(nPosX, nPosY));
  if (figure == nullptr || figure->Element() == nullptr) return S_FALSE;
  const ComPtr<IUnknown> element(figure->Element());
  HRESULT result = S_FALSE;
  const HRESULT guard = Guarded([&] { result = CanDoOnElement(element.Get(), nID, pbCanDo); });
  return FAILED(guard) ? guard : result;
}

}  // namespace pellegacy
