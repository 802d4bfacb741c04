/*
 * Answers what the shared selection and editing code asks about a version-3 condition: the element
 * selected by default, the operand length, the type alternatives of an operand's owner, and
 * whether a target is one the condition placed itself. No answer is stored here. Each one is
 * fetched again through the host, so a null or failing condition leads to a fallback value and not
 * to an error.
 */
#include "condition/control3/user_interactor.h"

#include "platform/base/codepage.h"
#include "platform/base/not_built.h"
#include "platform/com/bstr.h"

namespace pelctl {

using tk::com::ComPtr;

namespace {
// A rung longer than this is taken for a broken network.
constexpr int kRungSteps = 100000;
constexpr LONG kDefaultOperandBound = 80;
}  // namespace

void IInteractorHost::DragElements(const VARIANT&) { NotBuilt("dragging condition elements"); }

// The empty list is allocated once and never freed, so the returned reference stays valid even
// while other statics are destroyed at exit.
const std::vector<ComPtr<IUnknown>>& IInteractorHost::RegisteredOperands() {
  static const std::vector<ComPtr<IUnknown>>& none = *new std::vector<ComPtr<IUnknown>>;
  return none;
}

CUserInteractor::CUserInteractor(IInteractorHost& host)
    : pel::CInteractor(static_cast<pel::IInteractorSite&>(*this), host.Elements(), pel::SelectionRules{}),
      host_(host) {
  // The navigator is a member and is constructed after the base class, so it is handed over here
  // in the body, once it exists.
  SetNavigator(&navigator_);
}

bool CUserInteractor::IsFbdCondition() {
  ICondition3* condition = host_.Condition3();
  ConditionConstants language{};
  return condition && SUCCEEDED(condition->get_Language(&language)) && language == zemFUP;
}

ComPtr<IUnknown> CUserInteractor::DefaultElement() {
  ICondition3* condition = host_.Condition3();
  ComPtr<IConditionElement> start;
  if (!condition || FAILED(condition->get_StartElement(&start)) || !start) return nullptr;
  ConditionConstants language{};
  if (FAILED(condition->get_Language(&language)) || language != zemKOP) return ComPtr<IUnknown>(start.Get());
  // The coil at the end of the rung that starts here.
  ComPtr<IKopNavigator> step;
  start.As(&step);
  // Walks right one element at a time until a target turns up. A rung that ends without one, or
  // runs past the step limit, falls back to the start element.
  for (int i = 0; step && i < kRungSteps; ++i) {
    if (host_.Elements().TypeOf(step.Get()) == zemTargetElement)
      return host_.Elements().ElementOf(step.Get());
    ComPtr<IKopNavigator> next;
    if (FAILED(step->GetRight(&next))) break;
    step = next;
  }
  return ComPtr<IUnknown>(start.Get());
}

LONG CUserInteractor::MaxOperandLength() {
  ICondition3* condition = host_.Condition3();
  LONG bound = 0;
  if (!condition || FAILED(condition->get_MaxOperandLength(&bound)) || bound < 0) return kDefaultOperandBound;
  return bound;
}

bool CUserInteractor::AnnouncesEdit(IUnknown* operand) {
  return host_.Elements().OperandFlagOf(operand, pel::OperandFlag::real);
}

pel::IInteractorSite::Choices CUserInteractor::ChoicesOf(IUnknown* operand) {
  Choices choices;
  const ComPtr<IUnknown> owner = host_.Elements().OwnerOf(operand);
  ComPtr<IConditionElementPriv> priv;
  if (owner) owner->QueryInterface(IConditionElementPriv::iid, priv.PutVoid());
  LONG count = 0;
  BSTR* names = nullptr;
  if (!priv || FAILED(priv->GetTypeChoices(&count, &names)) || names == nullptr) return choices;
  // The strings and the array belong to this caller: each BSTR is freed once its text is copied,
  // the array after the loop.
  for (LONG i = 0; i < count; ++i) {
    choices.texts.push_back(tk::Utf8ToCp1252(tk::com::BstrToUtf8(names[i])));
    SysFreeString(names[i]);
  }
  CoTaskMemFree(names);
  ComPtr<IConditionElement> element;
  owner->QueryInterface(IConditionElement::iid, element.PutVoid());
  VARIANT_BOOL valid = VARIANT_TRUE;
  LONG type = -1;
  if (element) {
    element->get_Valid(&valid);
    element->get_ConcreteType(&type);
  }
  choices.ownerValid = valid != VARIANT_FALSE;
  choices.functionBox = type == zemFunctionElement;
  return choices;
}

bool CUserInteractor::IsImplicitTarget(IUnknown* element) {
  ICondition3* condition = host_.Condition3();
  VARIANT_BOOL implicit = VARIANT_FALSE;
  return element && condition && host_.Elements().TypeOf(element) == zemTargetElement &&
         SUCCEEDED(condition->get_NoExplicitTarget(&implicit)) && implicit != VARIANT_FALSE;
}

}  // namespace pelctl
