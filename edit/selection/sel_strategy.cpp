#include "edit/selection/sel_strategy.h"

#include "edit/commands/tq_command.h"
#include "edit/selection/view_sel_set.h"
#include "platform/base/not_built.h"

CSelStrategy::CSelStrategy(CViewSelSet* set, IStrategyView* view) : m_set(set), m_view(view) {}
CSelStrategy::~CSelStrategy() = default;

int CSelStrategy::GetFigureClass(const CGrObj*) const { NotBuilt("CSelStrategy::GetFigureClass"); }
std::unique_ptr<CTqCommand> CSelStrategy::CreateDropCommand(CGrObj*, CModelDoc*, const std::string&, int, int) {
  return nullptr;
}
std::unique_ptr<CTqCommand> CSelStrategy::CreatePasteCommand(const std::vector<CGrObj*>&, int, CModelDoc*, int,
                                                             const std::vector<CLObject*>&) {
  return nullptr;
}
std::unique_ptr<CTqCommand> CSelStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>&, int, CModelDoc*,
                                                                    const std::vector<CLObject*>&) {
  return nullptr;
}
int CSelStrategy::GetDragEffects() { NotBuilt("CSelStrategy::GetDragEffects"); }
int CSelStrategy::SelectInRect(const CRect&) { NotBuilt("CSelStrategy::SelectInRect"); }
void CSelStrategy::SelectBetween(CGrObj*, CGrObj*) { NotBuilt("CSelStrategy::SelectBetween"); }
int CSelStrategy::TrackRect(const CRect&) { NotBuilt("CSelStrategy::TrackRect"); }
void CSelStrategy::EndTracking() { NotBuilt("CSelStrategy::EndTracking"); }
int CSelStrategy::BeginTracking() { NotBuilt("CSelStrategy::BeginTracking"); }
int CSelStrategy::OnClick(CGrObj*, int, bool, bool) { NotBuilt("CSelStrategy::OnClick"); }
void CSelStrategy::SetAnchor(CLObject*) { NotBuilt("CSelStrategy::SetAnchor"); }
void CSelStrategy::SetAnchorFigure(CGrObj*) { NotBuilt("CSelStrategy::SetAnchorFigure"); }
CGrObj* CSelStrategy::GetAnchorFigure() { NotBuilt("CSelStrategy::GetAnchorFigure"); }
bool CSelStrategy::CanActivateControl(CGrObj*) { NotBuilt("CSelStrategy::CanActivateControl"); }
bool CSelStrategy::IsExtendGesture(int) const { NotBuilt("CSelStrategy::IsExtendGesture"); }
void CSelStrategy::ClearStartSelection() { NotBuilt("CSelStrategy::ClearStartSelection"); }
void CSelStrategy::SaveStartSelection() { NotBuilt("CSelStrategy::SaveStartSelection"); }
void CSelStrategy::FilterSelection(std::vector<CGrObj*>&) { NotBuilt("CSelStrategy::FilterSelection"); }
int CSelStrategy::GetLastClickFlags() { NotBuilt("CSelStrategy::GetLastClickFlags"); }
CLObject* CSelStrategy::ModelOf(const CGrObj*) const { NotBuilt("CSelStrategy"); }
int CSelStrategy::TypeOf(const CGrObj*) const { NotBuilt("CSelStrategy"); }
bool CSelStrategy::IsConditionFigure(const CGrObj*) const { NotBuilt("CSelStrategy"); }
bool CSelStrategy::IsMarkedWhole(const CGrObj*) const { NotBuilt("CSelStrategy"); }
void CSelStrategy::MarkWholeCondition(CGrObj*) { NotBuilt("CSelStrategy"); }
const std::vector<CGrObj*>& CSelStrategy::Selected() const { NotBuilt("CSelStrategy"); }
CGrObj* CSelStrategy::FigureOf(const CLObject*) const { NotBuilt("CSelStrategy"); }
void CSelStrategy::AbsorbActionItems(std::vector<CGrObj*>&) { NotBuilt("CSelStrategy"); }
void CSelStrategy::GroupContainers(std::vector<CGrObj*>&) { NotBuilt("CSelStrategy"); }
bool CSelStrategy::Contains(const std::vector<CGrObj*>&, const CGrObj*) { NotBuilt("CSelStrategy"); }
void CSelStrategy::Remove(std::vector<CGrObj*>&, const CGrObj*) { NotBuilt("CSelStrategy"); }
bool CSelStrategy::AnyCanCopy() const { NotBuilt("CSelStrategy"); }
bool CSelStrategy::AnyCanCut() const { NotBuilt("CSelStrategy"); }
bool CSelStrategy::ContentHolderHasContent() const { NotBuilt("CSelStrategy"); }
std::unique_ptr<CTqCommand> CSelStrategy::DeleteContentCommand(CModelDoc*) const { NotBuilt("CSelStrategy"); }
int CSelStrategy::ChooseDropEffect(unsigned, unsigned, unsigned) const { NotBuilt("CSelStrategy"); }

#define STRATEGY_STUBS(C)                                                                                         \
  std::unique_ptr<CTqCommand> C::CreateDeleteCommand(CModelDoc*, ISelView*) { NotBuilt(#C); }                    \
  bool C::CanDelete() { NotBuilt(#C); }                                                                           \
  std::unique_ptr<CTqCommand> C::CreateDeleteContentCommand(CModelDoc*) { NotBuilt(#C); }                         \
  bool C::CanDeleteContent() { NotBuilt(#C); }                                                                    \
  bool C::CanCopy() { NotBuilt(#C); }                                                                             \
  bool C::CanCut() { NotBuilt(#C); }                                                                              \
  bool C::CanPaste(int&) { NotBuilt(#C); }                                                                        \
  int C::CanDrop(CGrObj*, const CClipboardObj*, unsigned, int, int, unsigned) { NotBuilt(#C); }                  \
  std::unique_ptr<CTqCommand> C::CreatePasteCommand(const std::vector<CGrObj*>&, int, CModelDoc*, int,           \
                                                    const std::vector<CLObject*>&) {                              \
    NotBuilt(#C);                                                                                                 \
  }                                                                                                               \
  bool C::CanAddToSelection(CGrObj*) { NotBuilt(#C); }                                                            \
  void C::ExtendSelection(std::vector<CGrObj*>&) { NotBuilt(#C); }

STRATEGY_STUBS(CDetailStrategy)
STRATEGY_STUBS(CPermanentStrategy)
STRATEGY_STUBS(CStructureStrategy)
std::unique_ptr<CTqCommand> CDetailStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>&, int, CModelDoc*,
                                                                       const std::vector<CLObject*>&) {
  NotBuilt("CDetailStrategy");
}
int CDetailStrategy::GetDragEffects() { NotBuilt("CDetailStrategy"); }
CGrObj* CDetailStrategy::GetAnchorFigure() { NotBuilt("CDetailStrategy"); }
void CDetailStrategy::MarkConditionsInRect(std::vector<CGrObj*>&) { NotBuilt("CDetailStrategy"); }
void CPermanentStrategy::OnSelectWithoutFocus(CGrObj*) { NotBuilt("CPermanentStrategy"); }
void CPermanentStrategy::DropPermanentLists(std::vector<CGrObj*>&) { NotBuilt("CPermanentStrategy"); }
std::unique_ptr<CTqCommand> CStructureStrategy::CreateDropCommand(CGrObj*, CModelDoc*, const std::string&, int,
                                                                  int) {
  NotBuilt("CStructureStrategy");
}
std::unique_ptr<CTqCommand> CStructureStrategy::CreatePasteContentCommand(const std::vector<CGrObj*>&, int,
                                                                          CModelDoc*,
                                                                          const std::vector<CLObject*>&) {
  NotBuilt("CStructureStrategy");
}
CGrObj* CStructureStrategy::GetAnchorFigure() { NotBuilt("CStructureStrategy"); }
void CStructureStrategy::MarkConditionsInRect(std::vector<CGrObj*>&) { NotBuilt("CStructureStrategy"); }
