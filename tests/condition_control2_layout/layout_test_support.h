// Test doubles of the earlier condition family for the version-1/2 figures:
// one element class that answers every element interface (type, online
// states, owner, LAD links, operand texts and flags, contact, coil,
// comparator and FBD parts), an inputs collection, a condition with the
// flags the figures read, and a control with fixed display properties.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "condition/common/gr_operand.h"
#include "condition/control2/layout/draw_tools.h"
#include "condition/control2/layout/graphic_factory.h"
#include "platform/base/codepage.h"
#include "platform/com/object.h"
#include "platform/draw/targets.h"

namespace pel2::test {

using tk::com::ComPtr;

// The two classes need each other: FakeElement stores a pointer to FakeInputs, while
// FakeInputs::get_Item calls FakeElement::Give. That is why get_Inputs is only declared in the
// class and defined once both are complete.
class FakeInputs;

// The IDispatch part shared by the doubles. Name lookup and Invoke fail, so the code under test
// has to call the interface methods directly; late binding gets an error.
#define PEL2_DISPATCH_STUBS                                                                        \
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }                             \
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }                     \
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; } \
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {  \
    return DISP_E_MEMBERNOTFOUND;                                                                  \
  }

// One element of a network; links are not counted (the test's Net keeps
// every element alive).
class FakeElement final
    : public tk::com::ComObject<ICondElement, ICondKopNavigator, ICondOperand, ICondOperandList, ICondContact,
                                ICondAssign, ICondFupConnect, ICondFupNavigator> {
 public:
  explicit FakeElement(LONG type) : type_(type) {}
  // Besides being reported by get_Type, this alone decides get_Inverted for FBD inputs. The
  // negated flag below is separate, so a negated contact needs both set, as Net::Contact does.
  LONG type_;
  LONG stateIn = 0, stateSelf = 0, stateOut = 0;
  // Raw pointers without a reference: the Net that made the elements must outlive every use of
  // them.
  FakeElement* owner = nullptr;
  // Each link has two ends that must agree, because the getters read only their own side. Series
  // and Stack set both ends at once.
  FakeElement *left = nullptr, *right = nullptr, *up = nullptr, *down = nullptr;
  // operand
  std::string absolute, symbolic, formalName;
  // The defaults describe a correct, editable, real operand, so a test sets only the flag it wants
  // to deviate.
  bool correct = true, editable = true, realOperand = true;
  // parts: contact operand, coil target, input operand; comparator and coil
  // operator; comparator inputs
  FakeElement* operand = nullptr;
  // Answers both get_OperatorElement and get_AssignOperator, so a coil asked as an operand list
  // reports its assignment operator there too.
  FakeElement* oper = nullptr;
  FakeElement* first = nullptr;
  FakeElement* second = nullptr;
  bool negated = false;
  // FBD: connected box, inputs
  FakeElement* from = nullptr;
  // Counted, unlike the element links, because no Net holds the collection. It stays null until a
  // test or FbdTree fills it, and get_Inputs fails until then.
  ComPtr<FakeInputs> inputs;
  // Further interfaces a test gives the element (must AddRef what it gives).
  std::function<HRESULT(REFIID, void**)> extra;

  // An empty std::function throws when called, so the hook is tested first; without one the answer
  // is a plain E_NOINTERFACE.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    return extra ? extra(riid, ppv) : E_NOINTERFACE;
  }

  // ICondElement
  HRESULT get_Type(LONG* t) override { return *t = type_, S_OK; }
  // Fails on purpose of the double: code that came to depend on element IDs would see an error,
  // not an invented number.
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  // The comma operator stores the value first and then yields S_OK as the return value. The
  // getters below use the same form and expect a valid out pointer.
  HRESULT get_OnlineStateIn(LONG* s) override { return *s = stateIn, S_OK; }
  HRESULT get_OnlineStateSelf(LONG* s) override { return *s = stateSelf, S_OK; }
  HRESULT get_OnlineStateOut(LONG* s) override { return *s = stateOut, S_OK; }
  HRESULT get_Owner(ICondElement** p) override { return Give(owner, p); }

  // Hands out an element through any of its interfaces. The implicit conversion to I* adjusts the
  // pointer to the right base class. A missing link is a success with a null pointer, so callers
  // must test the pointer and not just the HRESULT.
  template <class I>
  static HRESULT Give(FakeElement* e, I** p) {
    *p = e;
    // COM out-parameters carry a reference that the caller releases; without this AddRef, that
    // release would take away the one the Net holds.
    if (e) e->AddRef();
    return S_OK;
  }
  // VARIANT_TRUE is -1, so a plain bool, which converts to 1, would not compare equal to it. Link
  // pointers may be passed as well and count as true when set.
  static VARIANT_BOOL Vb(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

  // ICondKopNavigator
  HRESULT GetLeft(ICondKopNavigator** p) override { return Give(left, p); }
  HRESULT GetRight(ICondKopNavigator** p) override { return Give(right, p); }
  HRESULT GetUpper(ICondKopNavigator** p) override { return Give(up, p); }
  HRESULT GetLower(ICondKopNavigator** p) override { return Give(down, p); }
  HRESULT GetRightmost(ICondKopNavigator**) override { return E_NOTIMPL; }
  HRESULT Unused11() override { return E_NOTIMPL; }
  HRESULT Unused12() override { return E_NOTIMPL; }
  // The walk starts at the element itself, so one with nothing above returns itself and the result
  // is not null. With o1 stacked over o2, both give o1. A ring of up links would never end.
  HRESULT GetUppermost(ICondKopNavigator** p) override {
    FakeElement* e = this;
    while (e->up) e = e->up;
    return Give(e, p);
  }
  // The mirror of GetUppermost along the down links: with o1 over o2, both give o2.
  HRESULT GetLowermost(ICondKopNavigator** p) override {
    FakeElement* e = this;
    while (e->down) e = e->down;
    return Give(e, p);
  }
  HRESULT HasLeft(VARIANT_BOOL* b) override { return *b = Vb(left), S_OK; }
  HRESULT HasRight(VARIANT_BOOL* b) override { return *b = Vb(right), S_OK; }
  HRESULT HasUpper(VARIANT_BOOL* b) override { return *b = Vb(up), S_OK; }
  HRESULT HasLower(VARIANT_BOOL* b) override { return *b = Vb(down), S_OK; }

  // ICondOperand
  HRESULT get_Text(BSTR*) override { return E_NOTIMPL; }
  // Replaces the absolute text only; the symbolic text keeps its old value, so a test that shows
  // symbols must set that field itself.
  HRESULT put_Text(BSTR text) override { return absolute = tk::com::BstrToCp1252(text), S_OK; }
  HRESULT get_AbsoluteText(BSTR* t) override { return *t = tk::com::Cp1252ToBstr(absolute), S_OK; }
  HRESULT get_SymbolicText(BSTR* t) override { return *t = tk::com::Cp1252ToBstr(symbolic), S_OK; }
  HRESULT get_IsCorrect(VARIANT_BOOL* b) override { return *b = Vb(correct), S_OK; }
  HRESULT get_IsEditable(VARIANT_BOOL* b) override { return *b = Vb(editable), S_OK; }
  HRESULT Unused15() override { return E_NOTIMPL; }
  HRESULT get_IsOperand(VARIANT_BOOL* b) override { return *b = Vb(realOperand), S_OK; }
  HRESULT Unused17() override { return E_NOTIMPL; }
  // An empty formal name is reported as a null BSTR with S_OK, whereas empty absolute and symbolic
  // texts still go through the conversion.
  HRESULT get_FormalName(BSTR* t) override {
    *t = formalName.empty() ? nullptr : tk::com::Cp1252ToBstr(formalName);
    return S_OK;
  }

  // ICondOperandList
  HRESULT get_OperatorElement(ICondElement** p) override { return Give(oper, p); }
  HRESULT get_FirstInput(ICondElement** p) override { return Give(first, p); }
  HRESULT get_SecondInput(ICondElement** p) override { return Give(second, p); }

  // ICondContact
  HRESULT get_ContactOperand(ICondElement** p) override { return Give(operand, p); }
  HRESULT get_IsNegated(VARIANT_BOOL* b) override { return *b = Vb(negated), S_OK; }

  // ICondAssign
  HRESULT get_TargetOperand(ICondElement** p) override { return Give(operand, p); }
  HRESULT get_AssignOperator(ICondElement** p) override { return Give(oper, p); }

  // ICondFupConnect
  HRESULT get_Inverted(VARIANT_BOOL* b) override { return *b = Vb(type_ == zemFUPNegConnectElement), S_OK; }
  // The same field serves as contact operand, coil target and FBD input operand, since an element
  // plays just one of these parts in a test.
  HRESULT get_InputOperand(ICondElement** p) override { return Give(operand, p); }
  HRESULT get_ConnectsTo(ICondFupNavigator**) override { return E_NOTIMPL; }
  HRESULT get_ConnectedFrom(ICondFupNavigator** p) override { return Give(from, p); }
  // Derived from the from link, so setting that one field both connects the input and makes it
  // report so.
  HRESULT get_IsConnected(VARIANT_BOOL* b) override { return *b = Vb(from), S_OK; }

  // ICondFupNavigator
  HRESULT get_OutputElement(ICondElement**) override { return E_NOTIMPL; }
  HRESULT get_Inputs(ICondInputs** p) override;

  // One set of overrides serves each base interface that derives from IDispatch.
  PEL2_DISPATCH_STUBS
};

// The inputs collection of a box or assignment. Its items are raw pointers, so the Net must
// outlive it as well.
class FakeInputs final : public tk::com::ComObject<ICondInputs> {
 public:
  std::vector<FakeElement*> items;
  HRESULT get_Count(LONG* n) override { return *n = static_cast<LONG>(items.size()), S_OK; }
  HRESULT get_Item(LONG i, ICondElement** p) override {
    // Indexes are one-based, as in COM collections: with two inputs, 1 and 2 are valid and map to
    // items 0 and 1, while 0 and 3 fail and leave the out pointer untouched.
    if (i < 1 || i > static_cast<LONG>(items.size())) return E_INVALIDARG;
    return FakeElement::Give(items[static_cast<std::size_t>(i - 1)], p);
  }
  PEL2_DISPATCH_STUBS
};

// An element without a collection fails here, unlike a missing link, which succeeds with null. A
// collection with no items is a different case: it succeeds and reports a count of 0.
inline HRESULT FakeElement::get_Inputs(ICondInputs** p) {
  if (!inputs) return E_FAIL;
  *p = inputs.Get();
  // Assigning the raw pointer takes no reference, so the caller's one is added by hand.
  inputs->AddRef();
  return S_OK;
}

// Only the four flags below are answered. The remaining methods return E_NOTIMPL, so a figure that
// started to read more of the condition would get a failure.
class FakeCondition final : public tk::com::ComObject<ICondition> {
 public:
  // Tests write these fields directly, because the matching put_ methods are not implemented.
  bool expressionEmpty = false, noExplicitTarget = false, editableTarget = true, connectedEmptyKop = false;
  HRESULT GetText(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT SetText(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT get_Language(LONG*) override { return E_NOTIMPL; }
  HRESULT put_Language(LONG) override { return E_NOTIMPL; }
  HRESULT get_StartElement(ICondElement**) override { return E_NOTIMPL; }
  HRESULT Unused12() override { return E_NOTIMPL; }
  HRESULT get_WorkMode(LONG*) override { return E_NOTIMPL; }
  HRESULT put_WorkMode(LONG) override { return E_NOTIMPL; }
  HRESULT Unused15() override { return E_NOTIMPL; }
  HRESULT Unused16() override { return E_NOTIMPL; }
  HRESULT Unused17() override { return E_NOTIMPL; }
  HRESULT Unused18() override { return E_NOTIMPL; }
  HRESULT Unused19() override { return E_NOTIMPL; }
  HRESULT Unused20() override { return E_NOTIMPL; }
  HRESULT GetElementByID(LONG, ICondElement**) override { return E_NOTIMPL; }
  HRESULT IsElementValid(ICondElement*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Unused23() override { return E_NOTIMPL; }
  HRESULT Unused24() override { return E_NOTIMPL; }
  HRESULT get_IsExpressionEmpty(VARIANT_BOOL* b) override { return *b = FakeElement::Vb(expressionEmpty), S_OK; }
  HRESULT get_NoExplicitTarget(VARIANT_BOOL* b) override { return *b = FakeElement::Vb(noExplicitTarget), S_OK; }
  HRESULT put_NoExplicitTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_EditableTarget(VARIANT_BOOL* b) override { return *b = FakeElement::Vb(editableTarget), S_OK; }
  HRESULT put_EditableTarget(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT get_ConnectedEmptyKop(VARIANT_BOOL* b) override { return *b = FakeElement::Vb(connectedEmptyKop), S_OK; }
  HRESULT put_ConnectedEmptyKop(VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT Unused32() override { return E_NOTIMPL; }
  HRESULT Unused33() override { return E_NOTIMPL; }
  HRESULT Unused34() override { return E_NOTIMPL; }
  HRESULT Unused35() override { return E_NOTIMPL; }
  HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
  PEL2_DISPATCH_STUBS
};

// The control: fixed-pitch font (DejaVu Sans Mono), settable properties.
class TestControl : public IZemControl {
 public:
  // Changes here reach the drawing tools only at the next CDrawTools2::Update, which
  // Measured::Refresh performs.
  pel::CDrawSettings settings;
  // Each control owns its own condition, so flags set in one test do not leak into another.
  // Condition() lends the pointer without adding a reference.
  ComPtr<FakeCondition> condition = tk::com::MakeComObject<FakeCondition>();
  LONG graphicSettings = 0;
  std::string lineBreakSigns;
  bool locked = false, operandsLocked = false;
  // Operands in the order they were registered, held without a reference: good for counting and
  // comparing addresses while the Net lives.
  std::vector<IUnknown*> registered;
  std::vector<int> updates;
  // Null until Measured::Refresh points it at its recording DC.
  CDC* dc = nullptr;

  TestControl() {
    settings.font.lfFaceName = "DejaVu Sans Mono";
    // By the LOGFONT convention a negative height asks for the character height, without the
    // internal leading, instead of the cell height.
    settings.font.lfHeight = -20;
    // The expected widths of 5 * cw in the operand tests follow from this value; changing it
    // changes those figures.
    settings.operandCharsPerLine = 5;
    settings.operandMaxLines = 20;
  }
  void UpdateControl(int kind) override { updates.push_back(kind); }
  CDC* DrawingDC() override { return dc; }
  const pel::IElementAccess& Elements() const override { return CElementAccess2::Instance(); }
  // Returns a copy with the line break signs overlaid. The control's own lineBreakSigns field
  // therefore wins over settings.lineBreakSigns, and both accessors give the same signs.
  pel::CDrawSettings DrawSettings() override {
    pel::CDrawSettings s = settings;
    s.lineBreakSigns = lineBreakSigns;
    return s;
  }
  ICondition* Condition() override { return condition.Get(); }
  LONG GraphicSettings() override { return graphicSettings; }
  std::string LineBreakSigns() override { return lineBreakSigns; }
  bool IsLocked() override { return locked; }
  bool OperandsLocked() override { return operandsLocked; }
  void RegisterEditableOperand(IUnknown* operand) override { registered.push_back(operand); }
};

// Keeps the elements of one network alive and links them.
struct Net {
  // Holds the one lasting reference to each element. When the vector grows, only the smart
  // pointers move, so the raw pointers given out by Make stay valid.
  std::vector<ComPtr<FakeElement>> all;
  FakeElement* Make(LONG type) {
    all.push_back(tk::com::MakeComObject<FakeElement>(type));
    return all.back().Get();
  }
  // The owner may be null for an operand that stands alone.
  FakeElement* Operand(const std::string& text, FakeElement* owner) {
    FakeElement* e = Make(zemOperandElement);
    e->absolute = text;
    // The prefix makes the two texts differ, so a test can tell which one a figure chose: "E1.0"
    // becomes "sym_E1.0".
    e->symbolic = "sym_" + text;
    e->owner = owner;
    return e;
  }
  // a -> b on the right
  static void Series(std::initializer_list<FakeElement*> es) {
    // The first element has no predecessor here, so its left link and the last one's right link
    // stay as they were. A list of one element links nothing.
    FakeElement* prev = nullptr;
    for (FakeElement* e : es) {
      if (prev) {
        prev->right = e;
        e->left = prev;
      }
      prev = e;
    }
  }
  // Links the elements from top to bottom, setting down and up together just as Series sets right
  // and left.
  static void Stack(std::initializer_list<FakeElement*> es) {
    FakeElement* prev = nullptr;
    for (FakeElement* e : es) {
      if (prev) {
        prev->down = e;
        e->up = prev;
      }
      prev = e;
    }
  }
  // Negation is recorded twice, in the element type and in the flag, because the figure dispatch
  // goes by type while get_IsNegated reads the flag.
  FakeElement* Contact(const std::string& text, bool negated = false) {
    FakeElement* c = Make(negated ? zemKOPNegContactElement : zemKOPContactElement);
    c->negated = negated;
    c->operand = Operand(text, c);
    return c;
  }
  // A LAD (4) or FBD (13) comparator MW10 > MW12.
  FakeElement* Comparator(LONG type) {
    FakeElement* c = Make(type);
    c->first = Operand("MW10", c);
    c->second = Operand("MW12", c);
    c->oper = Operand(">", c);
    // Overwrites "sym_>" so that the operator reads the same whether its absolute or its symbolic
    // text is taken.
    c->oper->symbolic = ">";
    return c;
  }
  FakeElement* Coil(const std::string& target, const std::string& op) {
    FakeElement* c = Make(zemKOPTargetElement);
    c->operand = Operand(target, c);
    c->oper = Operand(op, c);
    c->oper->symbolic = op;  // the coil answers as an operand list too: its operator shows this text
    return c;
  }
};

// start - o1 - n1 - x - m1 - k1 - coil; the nested levels n1 (x) and n2 (y)
// close at m1/m2, the main levels o1 and o2 (z) at k1/k2.
struct NestedNet {
  // Must stay the first member: members are initialised in declaration order, and the initialisers
  // below already call it.
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* o1 = net.Make(zemKOPOpenElement);
  FakeElement* o2 = net.Make(zemKOPOpenElement);
  FakeElement* n1 = net.Make(zemKOPOpenElement);
  FakeElement* n2 = net.Make(zemKOPOpenElement);
  FakeElement* x = net.Contact("E1.0");
  FakeElement* y = net.Contact("E1.1");
  FakeElement* z = net.Contact("E1.2", true);
  FakeElement* m1 = net.Make(zemKOPCloseElement);
  FakeElement* m2 = net.Make(zemKOPCloseElement);
  FakeElement* k1 = net.Make(zemKOPCloseElement);
  FakeElement* k2 = net.Make(zemKOPCloseElement);
  FakeElement* coil = net.Coil("A4.0", "S");
  NestedNet() {
    // Only the top levels form the full row from start to coil. The first elements of the lower
    // rows, n2 and o2, get no left link, and their closings m2 and k2 no right link.
    Net::Series({start, o1, n1, x, m1, k1, coil});
    Net::Series({n2, y, m2});
    Net::Series({o2, z, k2});
    // The lower rows hang on the net through these vertical links alone. Openings and closings are
    // stacked separately, so a level can be found from either end.
    Net::Stack({o1, o2});
    Net::Stack({n1, n2});
    Net::Stack({m1, m2});
    Net::Stack({k1, k2});
  }
};

// Two parallel levels between the start and the coil:
//   start - o1 - top... - end1 - after... - coil
//           o2 - lower... - end2
// with the openings and the level ends stacked (ends: closings or open
// branches).
struct TwoLevels {
  // First for the same reason as in NestedNet: the members below and the constructor's initialiser
  // list make their elements from it.
  Net net;
  FakeElement* start = net.Make(zemKOPStartElement);
  FakeElement* o1 = net.Make(zemKOPOpenElement);
  FakeElement* o2 = net.Make(zemKOPOpenElement);
  FakeElement* end1;
  FakeElement* end2;
  FakeElement* coil = net.Coil("A4.0", "S");
  // Stacks the ends but leaves the rows unlinked; a test or derived net has to call Link to
  // connect them.
  TwoLevels(LONG end1Type, LONG end2Type) : end1(net.Make(end1Type)), end2(net.Make(end2Type)) {
    Net::Stack({o1, o2});
    Net::Stack({end1, end2});
  }
  // Builds both rows and joins the neighbours in both directions. For ParallelNet the rows are
  // start, o1, a, end1, coil and o2, b1, b2, end2. An empty top list joins o1 straight to end1.
  void Link(const std::vector<FakeElement*>& top, const std::vector<FakeElement*>& lower,
            const std::vector<FakeElement*>& after = {}) {
    std::vector<FakeElement*> main{start, o1};
    main.insert(main.end(), top.begin(), top.end());
    main.push_back(end1);
    main.insert(main.end(), after.begin(), after.end());
    main.push_back(coil);
    std::vector<FakeElement*> low{o2};
    low.insert(low.end(), lower.begin(), lower.end());
    low.push_back(end2);
    // Does the work of Net::Series, which takes an initializer list and so cannot accept rows put
    // together at run time.
    for (const auto* series : {&main, &low})
      for (std::size_t i = 1; i < series->size(); ++i) {
        (*series)[i - 1]->right = (*series)[i];
        (*series)[i]->left = (*series)[i - 1];
      }
  }
};

// start - o1 - a - k1 - coil over o2 - b - ob: the lower level ends in an
// open branch below the closing.
struct OpenBranchNet : TwoLevels {
  // The base class is complete before these members are made, so its net can be used here, and
  // they exist by the time the constructor body passes them to Link.
  FakeElement* a = net.Contact("E1.0");
  FakeElement* b = net.Contact("E2.0");
  OpenBranchNet() : TwoLevels(zemKOPCloseElement, zemKOPOpenBranchElement) { Link({a}, {b}); }
};

// start - o1 - a - k1 - coil over o2 - b1 - b2 - k2.
struct ParallelNet : TwoLevels {
  FakeElement* a = net.Contact("E1.0");
  FakeElement* b1 = net.Contact("E2.0");
  FakeElement* b2 = net.Contact("E2.1", true);
  ParallelNet() : TwoLevels(zemKOPCloseElement, zemKOPCloseElement) { Link({a}, {b1, b2}); }
};

// An FBD condition: the assignment A4.0 fed by its output input; boxes
// and inputs are added by the test.
struct FbdTree {
  // Declared first because assign and out are made from it.
  Net net;
  FakeElement* assign = net.Make(zemFUPAssignElement);
  FakeElement* out = net.Make(zemFUPConnectElement);
  FbdTree() {
    assign->operand = net.Operand("A4.0", assign);
    assign->oper = net.Operand("=", assign);
    assign->oper->symbolic = "=";
    assign->inputs = tk::com::MakeComObject<FakeInputs>();
    // The output input starts with neither text nor box; a test sets its from link or its operand.
    assign->inputs->items = {out};
  }
  // The order of the list is the order of the inputs: its first entry is item 1 of the collection.
  FakeElement* Box(LONG type, std::vector<FakeElement*> inputs) {
    FakeElement* b = net.Make(type);
    b->inputs = tk::com::MakeComObject<FakeInputs>();
    b->inputs->items = std::move(inputs);
    return b;
  }
  // A leaf input with a text. Its from link stays null, so it reports itself as not connected.
  FakeElement* Input(const std::string& text, bool negated = false) {
    FakeElement* i = net.Make(negated ? zemFUPNegConnectElement : zemFUPConnectElement);
    i->operand = net.Operand(text, i);
    return i;
  }
  // The counterpart of Input: it is connected to a box and has no operand of its own.
  FakeElement* Fed(FakeElement* box) {
    FakeElement* i = net.Make(zemFUPConnectElement);
    i->from = box;
    return i;
  }
};

// The element as figures hold it.
inline IUnknown* El(FakeElement* e) { return static_cast<ICondElement*>(e); }

// The tools of a control measured on a recording DC.
struct Measured {
  CRecordingDC dc;
  TestControl control;
  CDrawTools2 tools;
  pel::CGraphicCreationInfo info;
  int cw = 0;  // one character of the fixed-pitch font
  int lh = 0;  // one line
  Measured() { Refresh(); }
  // Has to be called again after settings change, because the tools take them over in Update. The
  // info and the control point at members of this object, so a copy would still refer to the
  // original until it is refreshed.
  void Refresh() {
    control.dc = &dc;
    tools.Update(control);
    info.tools = &tools;
    info.dc = &dc;
    // Any letter would do, since all characters of a fixed-pitch font are equally wide.
    cw = tools.MeasureSingleLine(dc, "W").cx;
    lh = tools.MeasureSingleLine(dc, "W").cy;
  }
};

// One string per recorded drawing call, in the order drawn, so a test can compare a whole figure
// line by line.
inline std::vector<std::string> Lines(const CRecordingDC& dc) {
  std::vector<std::string> out;
  for (const DrawRecord& r : dc.Records()) out.push_back(r.ToString());
  return out;
}

}  // namespace pel2::test
