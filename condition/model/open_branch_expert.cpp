/*
 * Gives each COpenBranchExpert method a body that is a single call to NotBuilt with the method's
 * own name as text; the parameters are unnamed and go unread. The methods that return a value have
 * no return statement, so they depend on NotBuilt not coming back: running off their end would be
 * undefined behaviour. No method here calls another or touches shared state, so there is no order
 * of calls to keep. The text passed is all that tells one body from the next, so it has to change
 * together with a method's name.
 */
#include "condition/model/open_branch_expert.h"

#include "condition/model/condition.h"
#include "condition/model/kop_links.h"
#include "platform/base/not_built.h"

namespace zem {

CElement* COpenBranchExpert::FindOpenBranch(CElement*) { NotBuilt("FindOpenBranch"); }
CElement* COpenBranchExpert::AnalyseClose(CElement*, CElement*) { NotBuilt("AnalyseClose"); }
CElement* COpenBranchExpert::FindBranchEndPoint(CElement*) { NotBuilt("FindBranchEndPoint"); }
void COpenBranchExpert::AttachOpenBranchEnd(CElement*, CCondition*) { NotBuilt("AttachOpenBranchEnd"); }
CElement* COpenBranchExpert::FindColumnOpen(CElement*) { NotBuilt("FindColumnOpen"); }
void COpenBranchExpert::RelinkRange(CElement*, CElement*, CElement*) { NotBuilt("RelinkRange"); }
// The two CElement** outputs are not written here, so whatever the caller stored in them
// beforehand is left as it was.
bool COpenBranchExpert::FindOpenBranchRun(CElement*, CElement**, CElement**) { NotBuilt("FindOpenBranchRun"); }
void COpenBranchExpert::ReattachBranchEndAtBox(CElement*, CCondition*, CElement*) {
  NotBuilt("ReattachBranchEndAtBox");
}
CElement* COpenBranchExpert::FindJoinTarget(CElement*, CElement*) { NotBuilt("FindJoinTarget"); }
CElement* COpenBranchExpert::InsertOpenBranchAfter(CElement*) { NotBuilt("InsertOpenBranchAfter"); }
CElement* COpenBranchExpert::CreateOpenBranchElement(CCondition*) { NotBuilt("CreateOpenBranchElement"); }
CElement* COpenBranchExpert::LastWiredPin(CElement*) { NotBuilt("LastWiredPin"); }
CElement* COpenBranchExpert::RowEndBeforeTarget(CElement*) { NotBuilt("RowEndBeforeTarget"); }
bool COpenBranchExpert::IsSameColumn(CElement*, CElement*) { NotBuilt("IsSameColumn"); }
bool COpenBranchExpert::IsRightOf(CElement*, CElement*) { NotBuilt("IsRightOf"); }
bool COpenBranchExpert::IsAtOrLeftOf(CElement*, CElement*) { NotBuilt("IsAtOrLeftOf"); }
bool COpenBranchExpert::IsInColumnBelow(CElement*, CElement*) { NotBuilt("IsInColumnBelow"); }
bool COpenBranchExpert::HasLeadingElement(CElement*) { NotBuilt("HasLeadingElement"); }
bool COpenBranchExpert::IsNestedOpenBranch(CElement*) { NotBuilt("IsNestedOpenBranch"); }
bool COpenBranchExpert::IsColumnMember(CElement*, CElement*) { NotBuilt("IsColumnMember"); }
CElement* COpenBranchExpert::ElementBeforeTarget(CElement*) { NotBuilt("ElementBeforeTarget"); }
bool COpenBranchExpert::RowEndsInTarget(CElement*) { NotBuilt("RowEndsInTarget"); }
bool COpenBranchExpert::BoxHasLaterWiredPin(CElement*, CElement*) { NotBuilt("BoxHasLaterWiredPin"); }
bool COpenBranchExpert::IsEarlierPin(CElement*, CElement*) { NotBuilt("IsEarlierPin"); }
CElement* COpenBranchExpert::PreviousWiredPinSource(CElement*, CElement*) { NotBuilt("PreviousWiredPinSource"); }

}  // namespace zem
