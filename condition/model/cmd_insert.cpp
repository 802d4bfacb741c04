// The insert command family (first stage: every command refuses to run).
#include "condition/model/cmd_insert.h"

#include "condition/model/condition.h"
#include "condition/model/object_desc_entry.h"

namespace zem {

CCmdInsertElement::CCmdInsertElement(CCondition* condition, LONG origin) : CCmdZem(condition, origin) {}

CElement* CCmdInsertElement::FindFreeBranch(CElement*, CElement*) { return nullptr; }
CElement* CCmdInsertElement::FindInColumn(CElement* a, CElement* b) { return a ? nullptr : b; }
void CCmdInsertElement::ResolveOpenBranch(CElement*, CElement*) {}

// The null test comes first because the other three checks go through condition_. A clone, a work
// mode other than zemEdit or a locked structure each rules changes out.
bool CCmdInsertElement::ConditionTakesChanges() const {
  return condition_ && !condition_->IsClone() && condition_->GetWorkMode() == zemEdit &&
         !condition_->IsStructureLocked();
}

CCmdInsertSimpleObject::CCmdInsertSimpleObject(CCondition* condition, LONG origin, LONG elementId)
    : CCmdInsertElement(condition, origin) {
  elementId_ = elementId;
}
// Remembers just that operands were offered; the source itself is not kept, unlike in
// CCmdInsertFupBoxImpl.
void CCmdInsertSimpleObject::TakeOverOperands(IUnknown*, bool) { operandsTaken_ = true; }
void CCmdInsertSimpleObject::InsertSimpleObject(CElement*) { SetFailed(); }
// Names CCmdZem directly, so an AfterExecute of CCmdInsertElement would be passed over.
void CCmdInsertSimpleObject::AfterExecute() { CCmdZem::AfterExecute(); }

// Defines the constructor, description, CanExecute and DoExecute of one command, so its class must
// declare all four. A DoExecute reached in spite of the refusal marks the command failed and
// changes nothing else here. Uses take no semicolon because the expansion ends with a function
// body.
#define ZEM_STUB_SIMPLE(Class, id, text)                                                      \
  Class::Class(CCondition* condition, LONG origin) : CCmdInsertSimpleObject(condition, origin, id) {} \
  std::string Class::GetDescription() const { return text; }                               \
  bool Class::CanExecute() { return false; }                                                 \
  void Class::DoExecute() { SetFailed(); }

// Each use ties a class to its element id and German text: a CCmdInsertKopContact built with
// origin 1 ends up with elementId_ equal to zemKOPContactElement. What the macro does not define,
// such as the empty AfterExecute of CCmdInsertTarget, is written out beside it.
ZEM_STUB_SIMPLE(CCmdInsertKopContact, zemKOPContactElement, "KOP-Kontakt einfügen")
ZEM_STUB_SIMPLE(CCmdInsertKopCompare, zemKOPCompareElement, "KOP-Vergleicher einfügen")
ZEM_STUB_SIMPLE(CCmdInsertKopEdge, zemKOPEdgeElementPos, "KOP-Flankenerkennung einfügen")
ZEM_STUB_SIMPLE(CCmdInsertKopMidline, zemMidlineElement, "KOP-Midline einfügen")
ZEM_STUB_SIMPLE(CCmdInsertKopNegation, zemKOPNegationElement, "KOP-Negation einfügen")
ZEM_STUB_SIMPLE(CCmdInsertTarget, zemTargetElement, "Spule einfügen")
void CCmdInsertTarget::AfterExecute() {}

CCmdInsertKopBox::CCmdInsertKopBox(CCondition* condition, LONG origin) : CCmdInsertElement(condition, origin) {
  // Holds until SetElementId names another type, which it takes without checking the value.
  elementId_ = zemFunctionElement;
}
CCmdInsertKopBox::~CCmdInsertKopBox() = default;
std::string CCmdInsertKopBox::GetDescription() const { return "Funktionsbox einfügen"; }
bool CCmdInsertKopBox::CanExecute() { return false; }
void CCmdInsertKopBox::TakeOverOperands(IUnknown*, bool) { operandsTaken_ = true; }
void CCmdInsertKopBox::SetElementId(LONG elementId) { elementId_ = elementId; }
void CCmdInsertKopBox::DoExecute() { SetFailed(); }
void CCmdInsertKopBox::AfterExecute() {}

CCmdInsertKopOpen::CCmdInsertKopOpen(CCondition* condition, LONG origin) : CCmdInsertElement(condition, origin) {}
std::string CCmdInsertKopOpen::GetDescription() const { return "KOP-Verzweigung auf einfügen"; }
bool CCmdInsertKopOpen::CanExecute() { return false; }
bool CCmdInsertKopOpen::CanInsertAt(CElement*) const { return false; }
void CCmdInsertKopOpen::DoExecute() { SetFailed(); }

// Shared base of the FUP box commands: it holds the element id, the operand source and an empty
// after-step, while derived classes supply the description and the run methods.
CCmdInsertFupBoxImpl::CCmdInsertFupBoxImpl(CCondition* condition, LONG origin, LONG elementId)
    : CCmdInsertElement(condition, origin) {
  elementId_ = elementId;
}
CCmdInsertFupBoxImpl::~CCmdInsertFupBoxImpl() = default;
// Keeps the source as well as the flag. The second argument is ignored, so the symbolic value that
// CCmdInsertFupBox passes on has no effect.
void CCmdInsertFupBoxImpl::TakeOverOperands(IUnknown* source, bool) {
  operandsTaken_ = true;
  source_ = source;
}
void CCmdInsertFupBoxImpl::InsertBox(CElement*) { SetFailed(); }
void CCmdInsertFupBoxImpl::AfterExecute() {}

CCmdInsertFupBox::CCmdInsertFupBox(CCondition* condition, LONG origin)
    : CCmdInsertFupBoxImpl(condition, origin, zemFunctionElement) {}
CCmdInsertFupBox::~CCmdInsertFupBox() = default;
std::string CCmdInsertFupBox::GetDescription() const { return "Funktionsbox einfügen"; }
bool CCmdInsertFupBox::CanExecute() { return false; }
void CCmdInsertFupBox::TakeOverOperands(IUnknown* source, bool symbolic) {
  CCmdInsertFupBoxImpl::TakeOverOperands(source, symbolic);
}
void CCmdInsertFupBox::DoExecute() { SetFailed(); }

// Same four definitions as ZEM_STUB_SIMPLE, but on CCmdInsertFupBoxImpl, so these commands also
// store the operand source.
#define ZEM_STUB_FUP(Class, id, text)                                                       \
  Class::Class(CCondition* condition, LONG origin) : CCmdInsertFupBoxImpl(condition, origin, id) {} \
  std::string Class::GetDescription() const { return text; }                             \
  bool Class::CanExecute() { return false; }                                               \
  void Class::DoExecute() { SetFailed(); }

// zemMidlineElement and zemTargetElement also serve KOP commands above, so an element id alone
// does not tell which command class it belongs to.
ZEM_STUB_FUP(CCmdInsertFupCompare, zemFUPCompareElement, "FUP-Vergleicher einfügen")
ZEM_STUB_FUP(CCmdInsertFupNode, zemFUPAndElement, "FUP-Und-Box einfügen")
ZEM_STUB_FUP(CCmdInsertFupEdge, zemFUPEdgeElementPos, "Flankenerkennung einfügen")
ZEM_STUB_FUP(CCmdInsertFupMidline, zemMidlineElement, "Midline einfügen")
ZEM_STUB_FUP(CCmdInsertFupAssign, zemTargetElement, "Spule einfügen")
void CCmdInsertFupAssign::AfterExecute() {}

// Derives straight from CCmdInsertElement, not from the box base, which is why operand and
// after-step handling appear again for this class.
CCmdInsertFupConnect::CCmdInsertFupConnect(CCondition* condition, LONG origin)
    : CCmdInsertElement(condition, origin) {
  elementId_ = zemFUPConnectElement;
}
std::string CCmdInsertFupConnect::GetDescription() const { return "Binären Eingang einfügen"; }
bool CCmdInsertFupConnect::CanExecute() { return false; }
void CCmdInsertFupConnect::TakeOverOperands(IUnknown* source, bool) {
  operandsTaken_ = true;
  source_ = source;
}
void CCmdInsertFupConnect::DoExecute() { SetFailed(); }
void CCmdInsertFupConnect::AfterExecute() {}

// Sets no element id here; SetElementId has to supply it.
CCmdReplaceEmptyBox::CCmdReplaceEmptyBox(CCondition* condition, LONG origin) : CCmdInsertElement(condition, origin) {}
bool CCmdReplaceEmptyBox::CanExecute() { return false; }
void CCmdReplaceEmptyBox::SetElementId(LONG elementId) { elementId_ = elementId; }
bool CCmdReplaceEmptyBox::CanReplace(CElement*, LONG) { return false; }
void CCmdReplaceEmptyBox::DoExecute() { SetFailed(); }

// Both factories answer null whatever the arguments, so a caller has to test the result before
// using it.
std::unique_ptr<CCmdInsertElement> CreateInsertCommand(LONG, CCondition*, LONG) { return nullptr; }
std::unique_ptr<CCmdInsertElement> MakeInsertCommand(CElement*, LONG, LONG, LONG) { return nullptr; }

}  // namespace zem
