/*
 * Puts a condition's editor control into the chart as a figure and links it to the model, the
 * clipboard and the undo commands. The host supplies the control; the constructor registers the
 * figure with it for positions and events, and the destructor takes both back. Layout takes the
 * size from the control, and most other methods pass their request on to it, with a plain result
 * when there is none. Clipboard and delete operations distinguish three states: the whole
 * condition marked, an operand's text box open, or elements selected inside the control. Adapter
 * classes present the control's operands and elements through the condserver interfaces.
 */
#include "graphics/figures/gr_condition.h"

#include "model/kop.h"
#include "model/model_doc.h"
#include "model/status_req_list.h"
#include "model/step.h"
#include "model/tq_condition.h"
#include "platform/com/object.h"
#include "platform/com/safearray.h"

namespace {

constexpr UINT kWmCut = 0x0300;
constexpr UINT kWmCopy = 0x0301;
constexpr UINT kWmPaste = 0x0302;
constexpr UINT kWmClear = 0x0303;
// A rich edit control answers this message with 0 when nothing is selected, so any other answer
// means there is text to cut, copy or delete.
constexpr UINT kEmSelectionType = 0x0400 + 66;
constexpr int kFrame = 10;  // the frame around the control, in logical units

// The Type (or ID) property of an element object; `fallback` when it cannot be read.
LONG ElementProperty(IUnknown* element, const char* name, LONG fallback) {
  // The property is read by name through IDispatch, so the same function serves elements and
  // operands. A value of another type is converted to a LONG, and a failed conversion also gives
  // the fallback.
  tk::com::ComPtr<IDispatch> dispatch;
  if (element == nullptr || FAILED(element->QueryInterface(IDispatch::iid, dispatch.PutVoid()))) return fallback;
  tk::com::Variant value;
  if (FAILED(tk::com::GetProperty(dispatch.Get(), name, &value)) || FAILED(value.ChangeType(VT_I4))) return fallback;
  return value.lVal;
}

// An element of the earlier condition family as the editor's element
// interface shows it: the ID and, in that family's numbers, the type.
class CControlElement final : public tk::com::ComObject<condserver::IConditionElement> {
 public:
  explicit CControlElement(tk::com::ComPtr<pel2::ICondElement> inner) : m_inner(std::move(inner)) {}
  HRESULT get_ID(LONG* pVal) override { return m_inner->get_ID(pVal); }
  HRESULT get_Type(LONG* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    // Starts as undefined so that a call that succeeds without writing a type does not leave a
    // random value to translate.
    LONG type = pel2::zemUndefinedElement;
    const HRESULT hr = m_inner->get_Type(&type);
    *pVal = SUCCEEDED(hr) ? ServerType(type) : condserver::condUndefinedElement;
    return hr;
  }
  HRESULT get_Owner(condserver::IConditionElement** ppOwner) override {
    if (ppOwner == nullptr) return E_POINTER;
    *ppOwner = nullptr;
    tk::com::ComPtr<pel2::ICondElement> owner;
    const HRESULT hr = m_inner->get_Owner(&owner);
    // An element without an owner gives S_FALSE and a null pointer, so a caller has to test the
    // pointer and not just for success.
    if (FAILED(hr) || !owner) return FAILED(hr) ? hr : S_FALSE;
    // Each call wraps the owner in a new object, so comparing two returned pointers does not tell
    // whether they stand for the same element; compare the IDs instead.
    auto face = tk::com::MakeComObject<CControlElement>(std::move(owner));
    return face ? face->QueryInterface(condserver::IConditionElement::iid, reinterpret_cast<void**>(ppOwner))
                : E_OUTOFMEMORY;
  }
  // The comparison's parts are the condition server's; the control's
  // elements do not give them.
  HRESULT get_OperatorText(BSTR* pVal) override {
    // The out pointer is cleared even though the call fails, so a caller that frees it regardless
    // finds null.
    if (pVal != nullptr) *pVal = nullptr;
    return E_NOTIMPL;
  }
  HRESULT get_Operand(LONG, condserver::IOperand** ppOperand) override {
    if (ppOperand != nullptr) *ppOperand = nullptr;
    return E_NOTIMPL;
  }

 private:
  // Translates between two numberings that must not be mixed. The ladder target and the function
  // plan assignment become the same target type, and a type not listed becomes condOtherElement.
  static LONG ServerType(LONG type) {
    switch (type) {
      case pel2::zemKOPContactElement: return condserver::condContactElement;
      case pel2::zemKOPNegContactElement: return condserver::condNegContactElement;
      case pel2::zemKOPCompareElement: return condserver::condKopCompareElement;
      case pel2::zemFUPCompareElement: return condserver::condFupCompareElement;
      case pel2::zemFUPAndElement: return condserver::condFupAndElement;
      case pel2::zemFUPOrElement: return condserver::condFupOrElement;
      case pel2::zemKOPTargetElement:
      case pel2::zemFUPAssignElement: return condserver::condTargetElement;
      default: return condserver::condOtherElement;
    }
  }
  tk::com::ComPtr<pel2::ICondElement> m_inner;
};

// An operand the control hands out (earlier family) as the editor's
// operand interface shows it.
class CControlOperand final : public tk::com::ComObject<condserver::IOperand> {
 public:
  // The element may be null, when the operand object does not offer that interface; get_Element
  // then answers E_NOINTERFACE.
  CControlOperand(tk::com::ComPtr<pel2::ICondOperand> inner, tk::com::ComPtr<pel2::ICondElement> element)
      : m_inner(std::move(inner)), m_element(std::move(element)) {}
  HRESULT get_Text(BSTR* pVal) override { return m_inner->get_Text(pVal); }
  HRESULT put_Text(BSTR newVal) override { return m_inner->put_Text(newVal); }
  HRESULT get_Absolute(BSTR* pVal) override { return m_inner->get_AbsoluteText(pVal); }
  HRESULT get_Symbolic(BSTR* pVal) override { return m_inner->get_SymbolicText(pVal); }
  HRESULT get_Element(condserver::IConditionElement** ppElement) override {
    if (ppElement == nullptr) return E_POINTER;
    *ppElement = nullptr;
    if (!m_element) return E_NOINTERFACE;
    auto face = tk::com::MakeComObject<CControlElement>(m_element);
    return face ? face->QueryInterface(condserver::IConditionElement::iid, reinterpret_cast<void**>(ppElement))
                : E_OUTOFMEMORY;
  }

 private:
  tk::com::ComPtr<pel2::ICondOperand> m_inner;
  tk::com::ComPtr<pel2::ICondElement> m_element;
};

// The object references of a one-dimensional array (or of a single object).
std::vector<tk::com::ComPtr<IUnknown>> Objects(const tk::com::Variant& value) {
  std::vector<tk::com::ComPtr<IUnknown>> out;
  if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
    // IDispatch derives from IUnknown and both share the variant's storage, so punkVal is valid
    // for either type.
    if (value.punkVal != nullptr) out.emplace_back(value.punkVal);
    return out;
  }
  if (!(value.vt & VT_ARRAY) || value.parray == nullptr) return out;
  SAFEARRAY* array = value.parray;
  // These start values describe an empty range.
  LONG lower = 0, upper = -1;
  if (FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper))) return out;
  // Both bounds are inclusive and the lower one need not be 0. Entries that cannot be read or hold
  // no object are left out, so the result can be shorter than the array and its positions need not
  // match.
  for (LONG i = lower; i <= upper; ++i) {
    tk::com::Variant item;
    if ((value.vt & VT_TYPEMASK) == VT_VARIANT) {
      if (FAILED(SafeArrayGetElement(array, &i, static_cast<VARIANT*>(&item)))) continue;
    } else if ((value.vt & VT_TYPEMASK) == VT_DISPATCH || (value.vt & VT_TYPEMASK) == VT_UNKNOWN) {
      IUnknown* raw = nullptr;
      if (FAILED(SafeArrayGetElement(array, &i, &raw))) continue;
      item.vt = VT_UNKNOWN;
      item.punkVal = raw;  // the copy's reference goes with `item`
    } else {
      continue;
    }
    if ((item.vt == VT_DISPATCH || item.vt == VT_UNKNOWN) && item.punkVal != nullptr) out.emplace_back(item.punkVal);
  }
  return out;
}

}  // namespace

CGrCondition::CGrCondition(CKop* condition, int x, int y, CGrDrawInfo* info, IConditionControlHost* view,
                           IConditionDeleteCommands* commands)
    : CGrObj(x, y), m_condition(condition), m_host(view), m_commands(commands) {
  SetLayer(4);
  CTqCondition* wrapper = condition != nullptr ? condition->GetTqCondition() : nullptr;
  // The control belongs to the host, which may return one that exists already; the figure keeps a
  // plain pointer.
  if (view != nullptr && wrapper != nullptr) m_control = view->GetOrCreateControl(wrapper, x, y);
  if (m_control != nullptr && m_control->GetControlUnknown() != nullptr) {
    view->ApplyDrawSettings(m_control);
    // The position provider is set before Layout, so the control can already ask this figure for
    // its rectangle while it is being placed.
    m_control->SetPositionProvider(this);
    Layout(info);
    // A cookie of 0 stands for no subscription, and the destructor then skips the matching call.
    if (FAILED(m_control->AdviseEvents(static_cast<_IZemOcxEvents2*>(this), &m_cookie))) m_cookie = 0;
    SetEditing(TRUE);
  } else {
    // A wrapper without a real control counts as none, so later methods need to test just this one
    // pointer. The figure is then a bare frame of 20 by 20.
    m_control = nullptr;
    SetSize(2 * kFrame, 2 * kFrame);
  }
}

CGrCondition::~CGrCondition() {
  if (m_control != nullptr) {
    // The control may outlive the figure, so it must lose both ways back to it, the position
    // provider and the event sink, before the figure is gone.
    m_control->SetPositionProvider(nullptr);
    if (m_cookie != 0) m_control->UnadviseEvents(m_cookie);
  }
  m_control = nullptr;
  m_condition = nullptr;
  m_transition = nullptr;
}

void CGrCondition::Layout(CGrDrawInfo*, CDC*) {
  if (m_control == nullptr) return;
  // The size has to be set first, because GetRight and GetBottom below depend on it.
  const SIZE extent = SizeFromControl();
  // The site covers the whole figure, frame included (what the view
  // invalidates and routes the mouse by); the control draws inside the
  // frame at the position this figure provides.
  if (m_host != nullptr) {
    const CPoint topLeft = m_host->LogicalToDevice(CPoint(GetLeft(), GetTop()));
    const CPoint bottomRight = m_host->LogicalToDevice(CPoint(GetRight(), GetBottom()));
    m_control->SetWindowPos(CRect(topLeft, bottomRight));
  }
  TakeExtent(extent);
}

SIZE CGrCondition::SizeFromControl() {
  SIZE extent{0, 0};
  if (FAILED(m_control->GetExtent(&extent))) extent = SIZE{0, 0};
  // The control measures in units ten times finer than the chart's: an extent of 5000 by 1200
  // becomes 500 by 120, and the frame on both sides makes it 520 by 140.
  SetSize(extent.cx / 10 + 2 * kFrame, extent.cy / 10 + 2 * kFrame);
  return extent;
}

void CGrCondition::TakeExtent(SIZE extent) {
  m_control->SetExtent(extent);
  LONG distance = 0;
  // The distance is converted like the extent; when the control cannot give it, the offset is 0.
  m_connectionOffset = SUCCEEDED(m_control->ConnectionDistY(&distance)) ? distance / 10 : 0;
}

void CGrCondition::MoveTo(int x, int y, CGrDrawInfo* info) {
  SetPosition(x, y);
  Layout(info);
}

void CGrCondition::AlignRight(int width, CGrDrawInfo* info) {
  if (width <= GetWidth()) return;
  // Moves the figure so that its right edge lies where a figure of the given width would end: 520
  // wide in 800 moves right by 280. The shift starts from the present position, so a second call
  // would move it again.
  Offset(width - GetWidth(), 0);
  Layout(info);
}

void CGrCondition::MarkWhole(BOOL flag, IConditionControlHost* view) {
  m_markedWhole = flag;
  // Marking the whole condition takes the activity away from the control, so that commands apply
  // to the condition and not to something inside it. Clearing the mark leaves the host alone.
  if (flag && view != nullptr) view->DropActiveControl();
}

BOOL CGrCondition::IsActiveIn(IConditionControlHost* view) const {
  // Without a control container the focus says nothing, and the figure counts as active when its
  // control is missing or has no site.
  if (view == nullptr || !view->HasControlContainer()) return m_control == nullptr || !m_control->HasSite();
  return m_control != nullptr && m_control->IsFocusControl();
}

LONG CGrCondition::GetEditBox() const {
  LONG box = 0;
  // A result of 0 means that no operand text box is open; callers use it as that test.
  if (m_control == nullptr || FAILED(m_control->EditBox(&box))) return 0;
  return box;
}

BOOL CGrCondition::SendToEditBox(UINT message) const {
  const LONG box = GetEditBox();
  // FALSE tells the caller that no message was sent and that the control's own command has to be
  // tried. TRUE says just that the message went out, not that the text changed.
  if (box == 0 || m_host == nullptr) return FALSE;
  m_host->SendWindowMessage(box, message, 0, 0);
  return TRUE;
}

int CGrCondition::GetSelectedOperands(std::vector<tk::com::ComPtr<condserver::IOperand>>& operands) {
  operands.clear();
  if (m_markedWhole) {
    // With the whole condition marked, the operands come from the model, since the control's
    // selection does not describe the mark.
    CTqCondition* wrapper = m_condition != nullptr ? m_condition->GetTqCondition() : nullptr;
    CConditionOperandsIterator* all = wrapper != nullptr ? wrapper->GetOperandsIterator() : nullptr;
    for (int i = 0; all != nullptr && i < all->GetCount(); ++i) {
      tk::com::ComPtr<condserver::IOperand> operand;
      // Attach takes over the reference that GetAt returned; a normal assignment would add one
      // that nobody releases.
      operand.Attach(all->GetAt(i));
      if (operand) operands.push_back(std::move(operand));
    }
    return static_cast<int>(operands.size());
  }
  tk::com::Variant selected;
  if (m_control == nullptr || FAILED(m_control->SelectedOperands(&selected))) return 0;
  // The control hands out operands of the earlier condition family; the
  // operand's IID names that family's layout, so they are read through it.
  for (const auto& object : Objects(selected)) {
    // A query's result is in its pointer only after the query's statement.
    tk::com::ComPtr<pel2::ICondOperand> operand;
    if (FAILED(object->QueryInterface(pel2::ICondOperand::iid, operand.PutVoid()))) continue;
    if (!operand) continue;
    tk::com::ComPtr<pel2::ICondElement> element;
    // The result is not checked on purpose of the adapter: an operand without an element is still
    // listed, with a null element.
    object->QueryInterface(pel2::ICondElement::iid, element.PutVoid());
    auto face = tk::com::MakeComObject<CControlOperand>(std::move(operand), std::move(element));
    if (face) operands.emplace_back(static_cast<condserver::IOperand*>(face.Get()));
  }
  return static_cast<int>(operands.size());
}

int CGrCondition::GetSelectedElements(std::vector<tk::com::ComPtr<pel2::ICondElement>>& elements) {
  elements.clear();
  tk::com::Variant selected;
  if (m_control == nullptr || FAILED(m_control->SelectedElements(&selected))) return 0;
  for (const auto& object : Objects(selected)) {
    tk::com::ComPtr<pel2::ICondElement> element;
    if (FAILED(object->QueryInterface(pel2::ICondElement::iid, element.PutVoid()))) continue;
    if (element) elements.push_back(element);
  }
  return static_cast<int>(elements.size());
}

tk::com::ComPtr<condserver::IOperand> CGrCondition::GetEditedOperand() {
  if (GetEditBox() == 0) return nullptr;
  std::vector<tk::com::ComPtr<condserver::IOperand>> operands;
  // The open box does not say which operand it belongs to, so the answer is accepted only when
  // exactly one operand is selected.
  if (GetSelectedOperands(operands) != 1) return nullptr;
  return operands.front();
}

int CGrCondition::GetSelectedElementIds(std::vector<LONG>& ids) {
  ids.clear();
  tk::com::Variant operands;
  // The IDs are read from the selected operands, not from the selected elements. An ID of -1 marks
  // a property that could not be read and is dropped.
  if (m_control == nullptr || FAILED(m_control->SelectedOperands(&operands))) return 0;
  for (const auto& element : Objects(operands)) {
    const LONG id = ElementProperty(element.Get(), "ID", -1);
    if (id != -1) ids.push_back(id);
  }
  return static_cast<int>(ids.size());
}

BOOL CGrCondition::SelectElementById(LONG id) {
  // The comparison is with S_OK itself, so a success code such as S_FALSE still counts as not
  // selected.
  return m_control != nullptr && m_control->SelectElement(tk::com::Variant(static_cast<int>(id))) == S_OK;
}

void CGrCondition::SelectElementIds(const std::vector<LONG>& ids) {
  for (LONG id : ids) SelectElementById(id);
}

BOOL CGrCondition::GetEditedOperandId(LONG& id) {
  id = 0;
  if (m_control == nullptr) return FALSE;
  LONG edited = 0;
  BOOL ok = FALSE;
  // The control is asked directly first. If it names no edited operand, a single selected one is
  // taken instead; with none or several the result is FALSE and the ID stays 0.
  if (SUCCEEDED(m_control->EditedOperandId(&edited, &ok)) && ok) {
    id = edited;
    return TRUE;
  }
  std::vector<LONG> ids;
  if (GetSelectedElementIds(ids) == 1) {
    id = ids[0];
    return TRUE;
  }
  return FALSE;
}

HRESULT CGrCondition::SelectElementsInRect(LONG left, LONG top, LONG right, LONG bottom, LONG combine,
                                           LONG state) {
  return m_control != nullptr ? m_control->SelectElementsInRect(left, top, right, bottom, combine, state) : E_FAIL;
}

LONG CGrCondition::FirstSelectedElementType() const {
  tk::com::Variant elements;
  if (m_control == nullptr || FAILED(m_control->SelectedElements(&elements))) return 0;
  const auto all = Objects(elements);
  // Looks at the first selected element alone, and 0 stands for no selection or a type that could
  // not be read.
  return all.empty() ? 0 : ElementProperty(all.front().Get(), "Type", 0);
}

BOOL CGrCondition::CanDoCommand(LONG command) const {
  VARIANT_BOOL can = VARIANT_FALSE;
  return m_control != nullptr && SUCCEEDED(m_control->CanDoCommand(command, &can)) && can == VARIANT_TRUE;
}

BOOL CGrCondition::IsPermanent() const {
  return m_condition != nullptr && m_condition->GetRole() == kKopPermanent;
}

// ---- clipboard and delete ---------------------------------------------------------------

BOOL CGrCondition::CanDeleteChain() const {
  // The cases go from the widest to the narrowest: the marked condition, then text in an open box,
  // then elements in the control. An open box decides alone, so with no text selected in it the
  // answer is FALSE even if the control could delete.
  if (m_markedWhole) return TRUE;
  if (const LONG box = GetEditBox(); box != 0)
    return m_host != nullptr && m_host->SendWindowMessage(box, kEmSelectionType, 0, 0) != 0;
  if (IsPermanent()) {
    // In a permanent condition these elements stand for the condition as a whole.
    // CreateDeleteCommand tests the same three types, so the two lists have to change together.
    const LONG type = FirstSelectedElementType();
    if (type == kZemKopStartElement || type == kZemKopTargetElement || type == kZemFupAssignElement) return TRUE;
  }
  return CanDoCommand(kZemCmdDelete);
}

BOOL CGrCondition::CanCut() const {
  // Cutting removes the condition, so the model must allow its deletion; CanCopy has no such test.
  if (m_markedWhole) return m_condition != nullptr && m_condition->CanDelete();
  if (const LONG box = GetEditBox(); box != 0)
    return m_host != nullptr && m_host->SendWindowMessage(box, kEmSelectionType, 0, 0) != 0;
  return CanDoCommand(kZemCmdCut);
}

BOOL CGrCondition::CanCopy() const {
  if (m_markedWhole) return TRUE;
  if (const LONG box = GetEditBox(); box != 0)
    return m_host != nullptr && m_host->SendWindowMessage(box, kEmSelectionType, 0, 0) != 0;
  return CanDoCommand(kZemCmdCopy);
}

BOOL CGrCondition::AcceptsPasteType(int type) const {
  // A marked condition accepts four types; with an open box the type does not matter, as the text
  // box handles the paste itself.
  if (m_markedWhole) return type == 3 || type == 4 || type == 5 || type == 7;
  if (GetEditBox() != 0) return TRUE;
  return CanDoCommand(kZemCmdPaste);
}

BOOL CGrCondition::Cut() {
  // An open text box takes precedence: the message goes to it and the control's command is not
  // run. Copy and Paste follow the same order.
  if (SendToEditBox(kWmCut)) return TRUE;
  return m_control != nullptr && SUCCEEDED(m_control->DoCommand(kZemCmdCut));
}

BOOL CGrCondition::Copy() {
  if (SendToEditBox(kWmCopy)) return TRUE;
  return m_control != nullptr && SUCCEEDED(m_control->DoCommand(kZemCmdCopy));
}

BOOL CGrCondition::Paste() {
  if (SendToEditBox(kWmPaste)) return TRUE;
  return m_control != nullptr && SUCCEEDED(m_control->DoCommand(kZemCmdPaste));
}

std::unique_ptr<ITqCommand> CGrCondition::CreateDeleteCommand(CModelDoc* doc, int) {
  // A text edit in the operand box is undone through the edit's own undo.
  if (SendToEditBox(kWmClear)) return nullptr;
  if (IsPermanent()) {
    // A mark on the whole condition makes the selection irrelevant, so the control is not asked
    // for a type.
    const LONG type = m_markedWhole ? 0 : FirstSelectedElementType();
    if (m_markedWhole || type == kZemKopStartElement || type == kZemKopTargetElement ||
        type == kZemFupAssignElement) {
      // Here nothing has been deleted yet; the returned command is to do it through the model, and
      // without a command factory nothing happens.
      return m_commands != nullptr ? m_commands->CreateDeletePermanent(doc, m_condition) : nullptr;
    }
  }
  // This test also covers a missing control, which is why m_control is used below without another
  // check.
  if (!CanDoCommand(kZemCmdDelete)) return nullptr;
  // The change lays the chart out again, which may free this figure.
  IConditionDeleteCommands* const commands = m_commands;
  CKop* const condition = m_condition;
  if (FAILED(m_control->DoCommand(kZemCmdDelete))) return nullptr;
  // The control has already carried out the deletion at this point. The command is built from the
  // saved pointers alone, and no member may be read after DoCommand.
  return commands != nullptr ? commands->CreatePlaceholderDelete(condition) : nullptr;
}

void CGrCondition::FinishEditing(BOOL keepChanges) {
  if (m_control == nullptr) return;
  CModelDoc* doc = m_condition != nullptr ? m_condition->GetDocument() : nullptr;
  IEditCmdHelper* helper = doc != nullptr ? doc->Services().Conditions().GetEditCmdHelper() : nullptr;
  // While an edit command is open the changes are kept whatever the caller asked for.
  m_control->FinishEditing(helper != nullptr && helper->HasOpenCommand() ? TRUE : keepChanges);
}

// ---- editing, tool tips, page breaks ------------------------------------------------------

BOOL CGrCondition::IsEditing(IGrView*) const { return m_control != nullptr && m_control->IsFocusControl(); }

std::unique_ptr<ITqCommand> CGrCondition::BeginDefaultEdit(IGrView*, CDC*, CGrDrawInfo*, int index) {
  // The index is a position in the condition's list of operands, and a negative one asks for
  // nothing.
  if (index < 0 || m_control == nullptr || m_condition == nullptr) return nullptr;
  CTqCondition* wrapper = m_condition->GetTqCondition();
  CConditionOperandsIterator* operands = wrapper != nullptr ? wrapper->GetOperandsIterator() : nullptr;
  if (operands == nullptr) return nullptr;
  tk::com::ComPtr<condserver::IOperand> operand;
  operand.Attach(operands->GetAt(index));
  if (!operand) return nullptr;
  tk::com::ComPtr<IDispatch> reference;
  if (FAILED(operand->QueryInterface(IDispatch::iid, reference.PutVoid()))) return nullptr;
  // The control receives the operand as an object reference, not as an ID, and opens its box only
  // if the selection succeeded. The method returns null even then, because the editing runs inside
  // the control.
  if (SUCCEEDED(m_control->SelectElement(tk::com::Variant(reference.Get())))) m_control->Edit();
  return nullptr;
}

std::unique_ptr<ITqCommand> CGrCondition::BeginDefaultEditFor(IGrView* view, CDC* dc, CGrDrawInfo* info,
                                                             int request) {
  return BeginDefaultEdit(view, dc, info, request);
}

void CGrCondition::GetToolTipText(std::string& text, CModelDoc*, int x, int y) {
  tk::com::Variant tip;
  // On failure, or when the tip is not a string, the caller's text stays unchanged.
  if (m_control == nullptr || FAILED(m_control->ToolTipMessage(x, y, &tip))) return;
  if (tip.vt == VT_BSTR) text = tip.ToUtf8();
}

int CGrCondition::AdjustHorzPageBreak(int, int x) {
  LONG cut = 0;
  // The control works with distances from the figure's left edge. With the edge at 300, a break at
  // 750 asks for a cut near 450; an answer of 420 moves the break to 720. If the control has no
  // answer, the break stays.
  if (m_control == nullptr || FAILED(m_control->VerticalCutNear(x - GetLeft(), &cut))) return x;
  return GetLeft() + cut;
}

int CGrCondition::AdjustVertPageBreak(void*, int y) {
  LONG cut = 0;
  // The same conversion as for the horizontal direction, measured from the top edge.
  if (m_control == nullptr || FAILED(m_control->HorizontalCutNear(y - GetTop(), &cut))) return y;
  return GetTop() + cut;
}

int CGrCondition::GetFigureKind() const {
  switch (m_condition != nullptr ? m_condition->GetRole() : 0) {
    case kKopSupervision: return kFigSupervision;
    case kKopInterlock: return kFigInterlock;
    case kKopTransition: return kFigTransitionCondition;
    case kKopPermanent: return kFigPermanent;
    default: return kFigOther;
  }
}

// ---- model links ----------------------------------------------------------------------------

CLObject* CGrCondition::GetModelObject() const { return m_condition; }

int CGrCondition::AddStatusRequests(CStatusReqContext* requests) {
  if (m_condition == nullptr || requests == nullptr) return 0;
  if (m_condition->GetRole() == kKopTransition) {
    if (requests->list == nullptr) return 0;
    // A transition's requests carry the number of its node, which must be set before the condition
    // adds them. A missing list is refused for transitions here; for other roles it is left to the
    // condition.
    if (CNode* owner = m_condition->GetOwnerNode(); owner != nullptr) requests->number = owner->GetNumber();
  }
  return m_condition->AddStatusRequests(requests);
}

CLObject* CGrCondition::GetUpLink() const {
  if (m_condition == nullptr) return nullptr;
  if (m_condition->GetRole() == kKopSupervision) {
    // The up and down links form a chain of interlock, supervision and step: up from the
    // supervision leads to the interlock, and GetDownLink goes the other way and ends at the step.
    // Other roles have no link in either direction.
    if (auto* step = dynamic_cast<CStep*>(m_condition->GetOwnerNode()); step != nullptr) return step->GetInterlock();
  }
  return nullptr;
}

CLObject* CGrCondition::GetDownLink() const {
  if (m_condition == nullptr) return nullptr;
  const int role = m_condition->GetRole();
  if (role == kKopSupervision) return m_condition->GetOwnerNode();
  if (role == kKopInterlock) {
    if (auto* step = dynamic_cast<CStep*>(m_condition->GetOwnerNode()); step != nullptr) return step->GetSupervision();
  }
  return nullptr;
}

CLObject* CGrCondition::GetRightLink() const {
  return m_condition != nullptr ? m_condition->GetOwnerNode() : nullptr;
}

// ---- selection and drawing ------------------------------------------------------------------

void CGrCondition::SetSelected(BOOL selected) {
  CGrObj::SetSelected(selected);
  // The mark must not survive the selection, or a later delete would still take the whole
  // condition. The null host is allowed because MarkWhole uses it just when setting the mark.
  if (!selected) MarkWhole(FALSE, nullptr);
}

void CGrCondition::DrawSelectionFrame(CDC* dc, CGrDrawInfo* info) {
  // An active control shows its own selection, except in the overview's
  // display mode.
  if (!IsActiveIn(m_host) || GetConnectorKind() == kDropOnto || m_displayOption == 1)
    CGrObj::DrawSelectionFrame(dc, info);
}

CPoint CGrCondition::GetConnectorRightPoint() const { return CPoint(GetRight(), GetTop() + GetHeight() / 2); }

CPoint CGrCondition::GetConnectorLeftPoint() const { return CPoint(GetLeft(), GetTop() + GetHeight() / 2); }

// The rectangle is in logical units and leaves out the frame of 10 on each side, unlike the site
// rectangle set in Layout, which is in device units and includes it.
void CGrCondition::ProvidePosition(RECT* rect) {
  *rect = CRect(GetLeft() + kFrame, GetTop() + kFrame, GetRight() - kFrame, GetBottom() - kFrame);
}

CRect CGrCondition::GetDrawnExtent() const {
  CRect ink = CGrObj::GetDrawnExtent();
  if (m_transition == nullptr) return ink;
  // The dotted line to the transition's anchor.
  const auto* anchor = dynamic_cast<const IGrConditionAnchor*>(m_transition);
  const CPoint to = anchor != nullptr ? anchor->GetConditionAnchor()
                                      : CPoint(m_transition->GetLeft(), m_transition->GetTop());
  CRect line(to, CPoint(GetRight(), GetConnectionY()));
  // The anchor can lie on either side of the figure, so the corners may be in the wrong order
  // until they are normalized.
  line.NormalizeRect();
  // The margin also gives a level line some height; UnionRect ignores an empty rectangle and would
  // drop the line from the extent.
  line.InflateRect(20, 20);
  ink.UnionRect(&ink, &line);
  return ink;
}

void CGrCondition::DrawContent(CDC* dc, CGrDrawInfo* info) {
  // The online display shows no mark, even on a selected condition marked as a whole.
  const bool marked = m_markedWhole && IsSelected() && !info->GetOnlineDisplay();
  CBrush* brush = info->GetBrush(marked ? kBrushSelected : kBrushBackground);
  const int left = GetLeft(), top = GetTop(), right = GetRight(), bottom = GetBottom();
  // FillRect leaves out the right and bottom edge, hence the extra 1: for a figure of 520 by 140
  // at (0, 0) the top strip runs from 0 to 521 and from 0 to 11.
  const CRect frame[] = {CRect(left, top, right + 1, top + 11), CRect(left, top, left + 11, bottom + 1),
                         CRect(right - 10, top, right + 1, bottom + 1), CRect(left, bottom - 10, right + 1, bottom + 1)};
  for (const CRect& r : frame) dc->FillRect(&r, brush);
  if (m_control != nullptr && m_control->HasSite()) m_control->Draw(dc);
  if (m_transition != nullptr) {
    // The control has drawn with the same DC and may have changed its settings, so they are
    // restored before the line is drawn.
    RestoreDrawDC(dc);
    CPen* old = dc->SelectObject(info->GetPen(kPenDottedGrey));
    const auto* anchor = dynamic_cast<const IGrConditionAnchor*>(m_transition);
    const CPoint from = anchor != nullptr ? anchor->GetConditionAnchor()
                                          : CPoint(m_transition->GetLeft(), m_transition->GetTop() +
                                                                                 m_transition->GetHeight() / 2);
    SetCurrentPoint(from.x, from.y);
    ClippedLineTo(dc, info, right, GetConnectionY());
    dc->SelectObject(old);
  }
}

// ---- events ----------------------------------------------------------------------------------

HRESULT CGrCondition::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // The figure shows the control nothing but its event interface; any other request is refused
  // with the out pointer cleared.
  if (riid != IUnknown::iid && riid != _IZemOcxEvents2::iid) return E_NOINTERFACE;
  *ppv = static_cast<_IZemOcxEvents2*>(this);
  AddRef();
  return S_OK;
}

HRESULT CGrCondition::BeginEdit(LONG hwnd) {
  // The typing in the operand box is recorded for undo by the view; the
  // figure keeps the window for the clipboard operations.
  m_editWindow = hwnd;
  if (m_host != nullptr) m_host->OnOperandEditBegun(this, hwnd);
  return S_OK;
}

HRESULT CGrCondition::RequestTracker(LONG x, LONG y) {
  if (m_host == nullptr) return S_OK;
  // The flag is set just while StartRubberBand runs, so code called from there can tell that the
  // control asked for the tracking.
  m_tracking = TRUE;
  m_host->StartRubberBand(CPoint(x, y));
  m_tracking = FALSE;
  return S_OK;
}
