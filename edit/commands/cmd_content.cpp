#include "edit/commands/cmd_content.h"

#include "edit/commands/cmd_compound.h"
#include "model/act_list.h"
#include "model/chart_xml.h"
#include "platform/base/not_built.h"

namespace {

[[noreturn]] void Stub(const char* what) { NotBuilt(std::string("Content commands: ") + what); }

}  // namespace

CCmdInsertAItem::CCmdInsertAItem(CModelDoc* doc) : CCmdModifyNode(doc) { Stub("CCmdInsertAItem"); }
CCmdInsertAItem::CCmdInsertAItem(CModelDoc* doc, CActList* list) : CCmdModifyNode(doc), m_list(list) {
  Stub("CCmdInsertAItem");
}
CCmdInsertAItem::~CCmdInsertAItem() = default;
std::unique_ptr<CTqCommand> CCmdInsertAItem::Clone() { Stub("CCmdInsertAItem::Clone"); }
int CCmdInsertAItem::CanApplyToModel(CLObject*) { Stub("CCmdInsertAItem::CanApplyToModel"); }
BOOL CCmdInsertAItem::SetTargetModel(CLObject*) { Stub("CCmdInsertAItem::SetTargetModel"); }
int CCmdInsertAItem::Do(CCmdList*) { Stub("CCmdInsertAItem::Do"); }
void CCmdInsertAItem::Undo(CCmdList*) { Stub("CCmdInsertAItem::Undo"); }
void CCmdInsertAItem::Redo(CCmdList*) { Stub("CCmdInsertAItem::Redo"); }
CLObject* CCmdInsertAItem::GetSelectObject() { Stub("CCmdInsertAItem::GetSelectObject"); }
std::string CCmdInsertAItem::GetName() { Stub("CCmdInsertAItem::GetName"); }
int CCmdInsertAItem::CanExecute(CLObject*) { Stub("CCmdInsertAItem::CanExecute"); }

CCmdInsertPermanent::CCmdInsertPermanent(CModelDoc* doc) : CTqCommand(doc) {}
CCmdInsertPermanent::~CCmdInsertPermanent() = default;
BOOL CCmdInsertPermanent::SetTargetModel(CLObject*) { Stub("CCmdInsertPermanent::SetTargetModel"); }
int CCmdInsertPermanent::Do(CCmdList*) { Stub("CCmdInsertPermanent::Do"); }
void CCmdInsertPermanent::Undo(CCmdList*) { Stub("CCmdInsertPermanent::Undo"); }
void CCmdInsertPermanent::Redo(CCmdList*) { Stub("CCmdInsertPermanent::Redo"); }
CLObject* CCmdInsertPermanent::GetSelectObject() { Stub("CCmdInsertPermanent::GetSelectObject"); }
int CCmdInsertPermanent::CanExecute(CLObject*) { Stub("CCmdInsertPermanent::CanExecute"); }

CCmdInsertPermanentCondition::CCmdInsertPermanentCondition(CModelDoc* doc) : CCmdInsertPermanent(doc) {
  Stub("CCmdInsertPermanentCondition");
}
std::unique_ptr<CTqCommand> CCmdInsertPermanentCondition::Clone() { Stub("CCmdInsertPermanentCondition::Clone"); }
std::string CCmdInsertPermanentCondition::GetName() { Stub("CCmdInsertPermanentCondition::GetName"); }
std::unique_ptr<CLObject> CCmdInsertPermanentCondition::CreateObject() {
  Stub("CCmdInsertPermanentCondition::CreateObject");
}

CCmdInsertPermanentCall::CCmdInsertPermanentCall(CModelDoc* doc) : CCmdInsertPermanent(doc) {
  Stub("CCmdInsertPermanentCall");
}
std::unique_ptr<CTqCommand> CCmdInsertPermanentCall::Clone() { Stub("CCmdInsertPermanentCall::Clone"); }
std::string CCmdInsertPermanentCall::GetName() { Stub("CCmdInsertPermanentCall::GetName"); }
std::unique_ptr<CLObject> CCmdInsertPermanentCall::CreateObject() { Stub("CCmdInsertPermanentCall::CreateObject"); }

IConditionControlView& ActiveConditionControlView(CModelDoc*) { Stub("ActiveConditionControlView"); }

CCmdInsertZemSomething::CCmdInsertZemSomething(CModelDoc* doc, int toolKind) : CTqCommand(doc), m_toolKind(toolKind) {
  Stub("CCmdInsertZemSomething");
}
std::unique_ptr<CTqCommand> CCmdInsertZemSomething::Clone() { Stub("CCmdInsertZemSomething::Clone"); }
int CCmdInsertZemSomething::CanApplyTo(CGrObj*, int, int) { Stub("CCmdInsertZemSomething::CanApplyTo"); }
int CCmdInsertZemSomething::SetTargetGrObj(CGrObj*) { Stub("CCmdInsertZemSomething::SetTargetGrObj"); }
BOOL CCmdInsertZemSomething::SetTargetModel(CLObject*) { Stub("CCmdInsertZemSomething::SetTargetModel"); }
int CCmdInsertZemSomething::CanApplyToModel(CLObject*) { Stub("CCmdInsertZemSomething::CanApplyToModel"); }
int CCmdInsertZemSomething::Do(CCmdList*) { Stub("CCmdInsertZemSomething::Do"); }

CCmdPasteAction::CCmdPasteAction(CModelDoc* doc, int position, const std::vector<CLObject*>&,
                                 std::vector<std::unique_ptr<CLObject>>)
    : CCmdModifyNode(doc), m_code(position) {
  Stub("CCmdPasteAction");
}
CCmdPasteAction::~CCmdPasteAction() = default;
int CCmdPasteAction::Do(CCmdList*) { Stub("CCmdPasteAction::Do"); }
void CCmdPasteAction::Undo(CCmdList*) { Stub("CCmdPasteAction::Undo"); }
void CCmdPasteAction::Redo(CCmdList*) { Stub("CCmdPasteAction::Redo"); }
int CCmdPasteAction::IsValid() { Stub("CCmdPasteAction::IsValid"); }
CSelectionState& CCmdPasteAction::GetSelectionAfter(CSelectionState&) { Stub("CCmdPasteAction::GetSelectionAfter"); }
std::string CCmdPasteAction::GetName() { Stub("CCmdPasteAction::GetName"); }
void CCmdPasteAction::Insert() { Stub("CCmdPasteAction::Insert"); }
void CCmdPasteAction::Refresh(int) { Stub("CCmdPasteAction::Refresh"); }

CCmdPasteZemAndCall::CCmdPasteZemAndCall(CModelDoc* doc, int position, const std::vector<CLObject*>&,
                                         std::vector<std::unique_ptr<CLObject>>)
    : CTqCommand(doc), m_code(position) {
  Stub("CCmdPasteZemAndCall");
}
CCmdPasteZemAndCall::~CCmdPasteZemAndCall() = default;
int CCmdPasteZemAndCall::Do(CCmdList*) { Stub("CCmdPasteZemAndCall::Do"); }
void CCmdPasteZemAndCall::Undo(CCmdList*) { Stub("CCmdPasteZemAndCall::Undo"); }
void CCmdPasteZemAndCall::Redo(CCmdList*) { Stub("CCmdPasteZemAndCall::Redo"); }
int CCmdPasteZemAndCall::IsValid() { Stub("CCmdPasteZemAndCall::IsValid"); }
CSelectionState& CCmdPasteZemAndCall::GetSelectionAfter(CSelectionState&) {
  Stub("CCmdPasteZemAndCall::GetSelectionAfter");
}
std::string CCmdPasteZemAndCall::GetName() { Stub("CCmdPasteZemAndCall::GetName"); }
void CCmdPasteZemAndCall::Insert() { Stub("CCmdPasteZemAndCall::Insert"); }
void CCmdPasteZemAndCall::Count(int) { Stub("CCmdPasteZemAndCall::Count"); }

CCmdPasteOneZem::CCmdPasteOneZem(CModelDoc* doc, const std::vector<CLObject*>&,
                                 std::vector<std::unique_ptr<CLObject>>)
    : CCmdModifyNode(doc) {
  Stub("CCmdPasteOneZem");
}
CCmdPasteOneZem::~CCmdPasteOneZem() = default;
int CCmdPasteOneZem::Do(CCmdList*) { Stub("CCmdPasteOneZem::Do"); }
void CCmdPasteOneZem::Undo(CCmdList*) { Stub("CCmdPasteOneZem::Undo"); }
void CCmdPasteOneZem::Redo(CCmdList*) { Stub("CCmdPasteOneZem::Redo"); }
int CCmdPasteOneZem::IsValid() { Stub("CCmdPasteOneZem::IsValid"); }
CSelectionState& CCmdPasteOneZem::GetSelectionAfter(CSelectionState&) { Stub("CCmdPasteOneZem::GetSelectionAfter"); }
std::string CCmdPasteOneZem::GetName() { Stub("CCmdPasteOneZem::GetName"); }
void CCmdPasteOneZem::Count(int) { Stub("CCmdPasteOneZem::Count"); }

CCmdPasteStructureContent::CCmdPasteStructureContent(CModelDoc* doc, const std::vector<CLObject*>&,
                                                     std::vector<std::unique_ptr<CLObject>>)
    : CCmdModifyNode(doc) {
  Stub("CCmdPasteStructureContent");
}
CCmdPasteStructureContent::~CCmdPasteStructureContent() = default;
int CCmdPasteStructureContent::Do(CCmdList*) { Stub("CCmdPasteStructureContent::Do"); }
void CCmdPasteStructureContent::Undo(CCmdList*) { Stub("CCmdPasteStructureContent::Undo"); }
void CCmdPasteStructureContent::Redo(CCmdList*) { Stub("CCmdPasteStructureContent::Redo"); }
int CCmdPasteStructureContent::IsValid() { Stub("CCmdPasteStructureContent::IsValid"); }
CSelectionState& CCmdPasteStructureContent::GetSelectionAfter(CSelectionState&) {
  Stub("CCmdPasteStructureContent::GetSelectionAfter");
}
std::string CCmdPasteStructureContent::GetName() { Stub("CCmdPasteStructureContent::GetName"); }
void CCmdPasteStructureContent::SetCountsChangeAll(int) { Stub("CCmdPasteStructureContent::SetCountsChangeAll"); }
void CCmdPasteStructureContent::Count(int) { Stub("CCmdPasteStructureContent::Count"); }

std::vector<std::unique_ptr<CLObject>> TakeLooseObjects(CModelDescription&) { Stub("TakeLooseObjects"); }
std::unique_ptr<CTqCommand> CreatePasteCommand(CModelDoc*, int, int, int, const std::vector<CLObject*>&,
                                               CModelDescription&) {
  Stub("CreatePasteCommand");
}
