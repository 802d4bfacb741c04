/*
 * Gives LAD pins, boxes and comparators their base element types and connects them to the common
 * element behaviour. A pin finds its box through ownerBox_, while deletion of pins and boxes and
 * the box's own online state go straight to CElement. A box or comparator is created without a
 * type, and CKopNetworkBuilder::Add then sets its condition and calls InitFromType. The calls on
 * pin contents, pin collections and box structure pass NotBuilt a text naming their area.
 */
#include "condition/model/kop_box.h"

#include "platform/base/not_built.h"

namespace zem {

// ---- CKopConnect ----------------------------------------------------------------

CKopConnect::CKopConnect() : KopObject(zemKOPConnectElement) {}
// Adds no unlinking of its own: neighbours that still point at the pin have to be dealt with
// before it is destroyed.
CKopConnect::~CKopConnect() = default;

HRESULT CKopConnect::get_Operand(IOperand**) { NotBuilt("LAD pins"); }
HRESULT CKopConnect::get_Left(IKopNavigator**) { NotBuilt("LAD pins"); }
HRESULT CKopConnect::get_Right(IKopNavigator**) { NotBuilt("LAD pins"); }
HRESULT CKopConnect::get_IsConnected(VARIANT_BOOL*) { NotBuilt("LAD pins"); }
// The checked cast answers null both when no owner is set and when the owner is not a CKopBox, so
// callers must test the result before using it.
CKopBox* CKopConnect::GetKopBox() const { return dynamic_cast<CKopBox*>(ownerBox_); }
void CKopConnect::SetOperand(COperand*) { NotBuilt("LAD pins"); }
void CKopConnect::SetParamDesc(const ParamDescEntry&, bool) { NotBuilt("LAD pins"); }
bool CKopConnect::RefreshParamDesc() { NotBuilt("LAD pins"); }
const std::string& CKopConnect::DataType() const { NotBuilt("LAD pins"); }
bool CKopConnect::IsBoolPin() const { NotBuilt("LAD pins"); }
std::string CKopConnect::GetPinName() const { NotBuilt("LAD pins"); }
bool CKopConnect::CanTakeConnection() const { NotBuilt("LAD pins"); }
// The qualified name calls the CElement version directly; an unqualified call would come back here
// and recurse without end. The body itself does not touch the owning box.
void CKopConnect::SetDeleted(bool deleted) { CElement::SetDeleted(deleted); }
LONG CKopConnect::UpdateOnlineState(LONG) { NotBuilt("LAD pins"); }
CElement* CKopConnect::WriteText(std::string&) { NotBuilt("LAD pins"); }
void CKopConnect::WriteXml(xml::XmlWriter&) { NotBuilt("LAD pins"); }
LONG CKopConnect::GetOperandIndex(const COperand*) const { NotBuilt("LAD pins"); }
bool CKopConnect::FindOperandSlot(const COperand*, ParamDescEntry*) const { NotBuilt("LAD pins"); }

// ---- CKopConnections ------------------------------------------------------------

HRESULT CKopConnections::get_Count(LONG*) { NotBuilt("LAD pin collections"); }
HRESULT CKopConnections::get_Item(LONG, IKopConnect**) { NotBuilt("LAD pin collections"); }
HRESULT CKopConnections::get__NewEnum(IUnknown**) { NotBuilt("LAD pin collections"); }
HRESULT CKopConnections::Add(CKopConnect*) { NotBuilt("LAD pin collections"); }
void CKopConnections::Remove(CKopConnect*) { NotBuilt("LAD pin collections"); }
CKopConnect* CKopConnections::At(LONG) const { NotBuilt("LAD pin collections"); }
LONG CKopConnections::IndexOf(const CKopConnect*) const { NotBuilt("LAD pin collections"); }
void CKopConnections::SetDeleted(bool) { NotBuilt("LAD pin collections"); }

// ---- CKopBox --------------------------------------------------------------------

CKopBox::CKopBox() : KopObject(zemFunctionElement) {}
// Nothing is unregistered from the condition here; the builder's destructor, for one, does that by
// a separate call while the element is still alive.
CKopBox::~CKopBox() = default;
// Succeeds without any work, so it sets no element type. That choice needs an element id, which
// arrives only with InitFromType.
HRESULT CKopBox::FinalConstruct() { return S_OK; }
HRESULT CKopBox::get_Operator(IOperand**) { NotBuilt("LAD boxes"); }
HRESULT CKopBox::get_Instance(IOperand**) { NotBuilt("LAD boxes"); }
HRESULT CKopBox::get_Outputs(IKopConnections**) { NotBuilt("LAD boxes"); }
HRESULT CKopBox::get_Inputs(IKopConnections**) { NotBuilt("LAD boxes"); }
bool CKopBox::InitFromType(LONG) { NotBuilt("LAD boxes"); }
bool CKopBox::ClearOperands() { NotBuilt("LAD boxes"); }
bool CKopBox::ChangeType(LONG) { NotBuilt("LAD boxes"); }
void CKopBox::SetOperandTexts(const std::string&, const std::string&, const std::vector<std::string>&,
                              const std::vector<std::string>&) {
  NotBuilt("LAD boxes");
}
bool CKopBox::IsCompatibleWith(LONG, bool) { NotBuilt("LAD boxes"); }
const ObjectDescEntry* CKopBox::Description() const { NotBuilt("LAD boxes"); }
bool CKopBox::GetPinParamDesc(const CKopConnect*, ParamDescEntry*) const { NotBuilt("LAD boxes"); }
LONG CKopBox::GetOperandIndex(const COperand*) const { NotBuilt("LAD boxes"); }
bool CKopBox::FindOperandSlot(const COperand*, ParamDescEntry*) const { NotBuilt("LAD boxes"); }
bool CKopBox::RequiresInstance() const { NotBuilt("LAD boxes"); }
void CKopBox::SetOwnDescription(const ObjectDescEntry&) { NotBuilt("LAD boxes"); }
CKopConnect* CKopBox::AddInputPin(const ParamDescEntry&) { NotBuilt("LAD boxes"); }
COperand* CKopBox::AddOutputPin(const ParamDescEntry&) { NotBuilt("LAD boxes"); }
void CKopBox::AppendInputPin(CKopConnect*, bool) { NotBuilt("LAD boxes"); }
void CKopBox::AppendOutputPin(CKopConnect*, bool) { NotBuilt("LAD boxes"); }
void CKopBox::SetOperator(COperand*, bool, bool) { NotBuilt("LAD boxes"); }
void CKopBox::SetInstance(COperand*, bool, bool) { NotBuilt("LAD boxes"); }
LONG CKopBox::RebuildPinList() { NotBuilt("LAD boxes"); }
CKopConnect* CKopBox::GetPin(LONG) { NotBuilt("LAD boxes"); }
bool CKopBox::HasConnectedPin() { NotBuilt("LAD boxes"); }
// Passes the flag to CElement and visits no pins in this body. As with the pin, the qualification
// is what prevents recursion.
void CKopBox::SetDeleted(bool deleted) { CElement::SetDeleted(deleted); }
// Hands the value on unchanged and concerns the box alone; spreading a state through the network
// is not done here.
void CKopBox::SetOnlineStateSelf(LONG s) { CElement::SetOnlineStateSelf(s); }
LONG CKopBox::UpdateOnlineState(LONG) { NotBuilt("LAD boxes"); }
CElement* CKopBox::WriteText(std::string&) { NotBuilt("LAD boxes"); }
void CKopBox::WriteXml(xml::XmlWriter&) { NotBuilt("LAD boxes"); }
LONG CKopBox::GetXmlBranchCount() { NotBuilt("LAD boxes"); }
bool CKopBox::WriteXmlBranchEnd(LONG, xml::XmlWriter&) { NotBuilt("LAD boxes"); }
void CKopBox::WriteXmlEnd(xml::XmlWriter&) { NotBuilt("LAD boxes"); }
bool CKopBox::NeedsPinMigration(LONG) { NotBuilt("LAD boxes"); }
bool CKopBox::Described() const { NotBuilt("LAD boxes"); }
void CKopBox::WriteMiddle(xml::XmlWriter&) { NotBuilt("LAD boxes"); }
void CKopBox::WritePinStart(xml::XmlWriter&, CKopConnect*) { NotBuilt("LAD boxes"); }
void CKopBox::WritePinEnd(xml::XmlWriter&, CKopConnect*) { NotBuilt("LAD boxes"); }

// ---- CKopCompare ----------------------------------------------------------------

CKopCompare::CKopCompare() : CSimpleObject(zemKOPCompareElement) {}
CElement* CKopCompare::WriteText(std::string&) { NotBuilt("LAD comparators"); }
void CKopCompare::WriteXml(xml::XmlWriter&) { NotBuilt("LAD comparators"); }
// Deliberately empty body: a comparator adds nothing to the XML at the closing step, and callers
// may make the call without a special case.
void CKopCompare::WriteXmlEnd(xml::XmlWriter&) {}

bool KopCanInsertBox(CElement*, LONG, LONG) { NotBuilt("The LAD box insertion rule"); }

}  // namespace zem
