// Operands and online states of the version-3 family through the element
// access, and the shared operand figure reading them.
#include <gtest/gtest.h>

#include "condition/common/gr_operand.h"
#include "tests/condition_common/common_test_support.h"

namespace pel::test {
namespace {

// An operand, or with oper set a LAD box whose operator that is.
class FakeOperand3 final : public tk::com::ComObject<IConditionElement, IOperand, IKopBox> {
 public:
  // A plain pointer without a reference, as is owner below: box and operand point at each other,
  // and counted references would keep both alive for good. The test's ComPtrs must outlive their
  // use.
  IOperand* oper = nullptr;
  // The three texts differ, so a result shows which property was read; written keeps the last text
  // that put_Text accepted.
  std::string absolute = "E1.0", symbolic = "Start", formal = "IN1", written;
  // With readable off, the flags and the absolute, symbolic and formal texts fail, which stands
  // for an element that cannot be read.
  bool editable = true, correct = true, real = true, readable = true;
  IConditionElement* owner = nullptr;

  // Detach hands the string over to the caller, who has to free it.
  static HRESULT Text(const std::string& s, BSTR* out) {
    *out = tk::com::Bstr::FromCp1252(s).Detach();
    return S_OK;
  }
  // On failure the output is left unwritten, so a caller must go by the result code.
  HRESULT Flag(bool v, VARIANT_BOOL* out) const {
    if (!readable) return E_FAIL;
    *out = v ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // IConditionElement
  HRESULT get_Type(ElementConstants* t) override { return *t = zemOperandElement, S_OK; }
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  // The three states answer differently on purpose: active, inactive and a failure, so a mix-up of
  // in, self and out is noticed.
  HRESULT get_OnlineStateIn(OnlineStateConstants* v) override { return *v = zemActiveOnlState, S_OK; }
  HRESULT get_OnlineStateSelf(OnlineStateConstants* v) override { return *v = zemInactiveOnlState, S_OK; }
  HRESULT get_OnlineStateOut(OnlineStateConstants*) override { return E_FAIL; }
  HRESULT get_Owner(IConditionElement** p) override {
    *p = owner;
    // The caller receives a reference of its own. Without an owner the call still succeeds and
    // hands out null.
    if (owner) owner->AddRef();
    return S_OK;
  }
  HRESULT get_ConcreteType(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ToolTipText(VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateString(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Valid(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Hostdata(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Hostdata(BSTR) override { return E_NOTIMPL; }
  HRESULT get_LockOptions(LONG*) override { return E_NOTIMPL; }
  HRESULT put_LockOptions(LONG) override { return E_NOTIMPL; }
  // IOperand
  HRESULT get_Text(BSTR* out) override { return Text(absolute, out); }
  // A locked operand refuses before anything is stored, so written keeps its earlier text.
  HRESULT put_Text(BSTR text) override {
    if (!editable) return E_ACCESSDENIED;
    written = tk::com::BstrToCp1252(text);
    return S_OK;
  }
  HRESULT get_Absolute(BSTR* out) override { return readable ? Text(absolute, out) : E_FAIL; }
  HRESULT get_Symbolic(BSTR* out) override { return readable ? Text(symbolic, out) : E_FAIL; }
  HRESULT get_OnlineValue(VARIANT*) override { return E_NOTIMPL; }
  HRESULT get_TypeString(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_IsCorrect(VARIANT_BOOL* v) override { return Flag(correct, v); }
  HRESULT get_Editable(VARIANT_BOOL* v) override { return Flag(editable, v); }
  HRESULT put_Editable(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_IsOperand(VARIANT_BOOL* v) override { return Flag(real, v); }
  HRESULT get_AccessMode(AccessModeConstants*) override { return E_NOTIMPL; }
  HRESULT get_FormalName(BSTR* out) override { return readable ? Text(formal, out) : E_FAIL; }
  // IKopBox
  HRESULT get_Operator(IOperand** p) override {
    *p = oper;
    // As with get_Owner, the reference is counted for the caller, and a box without an operator
    // answers S_OK with null.
    if (oper) oper->AddRef();
    return S_OK;
  }
  HRESULT get_Instance(IOperand**) override { return E_NOTIMPL; }
  HRESULT get_Outputs(IKopConnections**) override { return E_NOTIMPL; }
  HRESULT get_Inputs(IKopConnections**) override { return E_NOTIMPL; }
};

// The class reaches IUnknown through three interfaces, so a direct conversion would be ambiguous;
// the path through IConditionElement settles it.
IUnknown* El(FakeOperand3* e) { return static_cast<IConditionElement*>(e); }

TEST(ElementAccess3, OperandsAndOnlineStates) {
  const IElementAccess& access = CElementAccess3::Instance();
  auto op = tk::com::MakeComObject<FakeOperand3>();
  auto other = tk::com::MakeComObject<FakeOperand3>();
  auto box = tk::com::MakeComObject<FakeOperand3>();
  // Both operands have the box as owner, but the box names only op as its operator;
  // IsOwnersOperator must tell them apart by that.
  box->oper = static_cast<IOperand*>(op.Get());
  op->owner = static_cast<IConditionElement*>(box.Get());
  other->owner = static_cast<IConditionElement*>(box.Get());

  EXPECT_EQ(access.OperandText(El(op.Get()), false), "E1.0");
  EXPECT_EQ(access.OperandText(El(op.Get()), true), "Start");
  EXPECT_EQ(access.FormalNameOf(El(op.Get())), "IN1");
  EXPECT_TRUE(access.OperandFlagOf(El(op.Get()), OperandFlag::editable));
  other->correct = false;
  // Only correct was cleared; the next check shows that real is read on its own.
  EXPECT_FALSE(access.OperandFlagOf(El(other.Get()), OperandFlag::correct));
  EXPECT_TRUE(access.OperandFlagOf(El(other.Get()), OperandFlag::real));
  EXPECT_TRUE(access.IsOwnersOperator(El(op.Get())));
  EXPECT_FALSE(access.IsOwnersOperator(El(other.Get())));

  EXPECT_TRUE(access.SetOperandText(El(op.Get()), "M2.0"));
  EXPECT_EQ(op->written, "M2.0");
  op->editable = false;
  // The refusal by put_Text arrives as a plain false, not as an error code.
  EXPECT_FALSE(access.SetOperandText(El(op.Get()), "M3.0"));

  // Active arrives as 1, inactive as 2, and a state that cannot be read as -1.
  EXPECT_EQ(access.OnlineStateOf(El(op.Get()), StateOf::in), 1);
  EXPECT_EQ(access.OnlineStateOf(El(op.Get()), StateOf::self), 2);
  EXPECT_EQ(access.OnlineStateOf(El(op.Get()), StateOf::out), -1);

  // What cannot be read answers empty and false; no operand at all too.
  other->readable = false;
  EXPECT_EQ(access.OperandText(El(other.Get()), false), "");
  EXPECT_EQ(access.FormalNameOf(El(other.Get())), "");
  EXPECT_FALSE(access.OperandFlagOf(El(other.Get()), OperandFlag::editable));
  EXPECT_EQ(access.OperandText(nullptr, true), "");
  EXPECT_FALSE(access.SetOperandText(nullptr, "x"));
  EXPECT_FALSE(access.IsOwnersOperator(nullptr));
}

TEST(ElementAccess3, SharedOperandFigureReadsTheFamily) {
  auto op = tk::com::MakeComObject<FakeOperand3>();
  auto box = tk::com::MakeComObject<FakeOperand3>();
  // The box has no operator yet, so the operand counts as an ordinary one and shows its absolute
  // text.
  op->owner = static_cast<IConditionElement*>(box.Get());
  TestHost host;
  CRecordingDC dc;
  CDrawTools tools;
  CDrawSettings settings;
  settings.font.lfFaceName = "DejaVu Sans Mono";
  settings.font.lfHeight = -20;
  tools.Update(settings, dc);
  // The figure gets tools already updated for this DC, since it measures its text with them.
  CGraphicCreationInfo info;
  info.tools = &tools;
  info.dc = &dc;

  CGrOperand figure(0, 0, El(op.Get()), info, &host, kOperandCentre, false, false, true);
  EXPECT_EQ(figure.GetText(tools), "E1.0");
  // The tooltip is the formal name, whichever text the figure shows.
  EXPECT_EQ(figure.GetToolTipText(CPoint()), "IN1");
  EXPECT_GT(figure.Width(), 20);
  // The operator of its owner shows its symbolic text.
  box->oper = static_cast<IOperand*>(op.Get());
  // Nothing told the figure about the new operator, so GetText must ask the element anew at each
  // call.
  EXPECT_EQ(figure.GetText(tools), "Start");
  // A host without an operand side takes no drop.
  struct Drop final : IDropData {
    // The drop offers a valid text, so the refusal below comes from the host and not from the
    // data.
    bool OffersText() const override { return true; }
    bool ReadText(std::string& bytes) const override { return bytes = "M1.0", true; }
  } drop;
  EXPECT_FALSE(figure.QueryDragData(drop, 0, kDropEffectCopy));
  EXPECT_FALSE(figure.RenderDragData(drop, 0, kDropEffectCopy));
  // The refused drop never got as far as put_Text.
  EXPECT_EQ(op->written, "");
}

}  // namespace
}  // namespace pel::test
