#include "condition/model/xml/fup_xml_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>
#include <set>

#include "condition/model/catalogue/dynamic_box_meta.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/fup_elements.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/text/string_options.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/xml/document.h"
#include "platform/xml/node.h"

namespace zem {

namespace fup_xml_reader {

using tk::com::ComPtr;
using tk::xml::Node;
using xml::Word;

// Ends a read: the text, the value that was wrong and the detail bit.
struct ReadingError {
  std::string text;
  std::string context;
  LONG detail = 0;
};

[[noreturn]] void Throw(std::string text, std::string context, LONG detail) {
  throw ReadingError{std::move(text), std::move(context), detail};
}

std::string LongName(Word w) { return std::string(xml::XmlWord(w, false)); }

LONG ParseId(const std::string& text) {
  LONG value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() ? value : 0;
}

class CXmlFupReader {
 public:
  CXmlFupReader(CCondition* condition, const CStringOptions& options, bool checking)
      : condition_(condition),
        short_(options.XmlShortForm != 0),
        checking_(checking && !options.XmlCoreOnly) {
    created_.reserve(100);
  }

  void Load(tk::xml::Document& doc, const std::string& text);
  void PreScan(const tk::xml::Document& doc);
  bool Read(const tk::xml::Document& doc, XmlReadResult* out);
  void Rollback();
  std::vector<ComPtr<IUnknown>> TakeElements() { return std::move(created_); }

 private:
  std::string_view W(Word w) const { return xml::XmlWord(w, short_); }
  bool Is(const Node& n, Word w) const { return n && n.IsElement() && n.Name() == W(w); }
  std::optional<std::string> Attr(const Node& n, Word w) const { return n.GetAttribute(W(w)); }
  static std::vector<Node> Kids(const Node& n) {
    std::vector<Node> out;
    for (Node c = n.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement()) out.push_back(c);
    return out;
  }
  Node Child(const Node& n, Word w) const {
    for (Node c = n.FirstChild(); c; c = c.NextSibling())
      if (Is(c, w)) return c;
    return Node();
  }
  std::vector<Node> ChildrenNamed(const Node& n, Word w) const {
    std::vector<Node> out;
    for (Node c = n.FirstChild(); c; c = c.NextSibling())
      if (Is(c, w)) out.push_back(c);
    return out;
  }

  // ---- boxes and ids ----
  LONG FindType(const std::string& mnemonic, LONG base);
  // `own`: the description of a dynamic box the catalogue does not hold
  // under its type (the box's type is then 0).
  CFupBoxImpl* CreateBox(LONG elementId, LONG inputs, const Node& node, const ObjectDescEntry* own = nullptr);
  // The pins and operands of a box made by the read take their ids from
  // the text or at the end.
  void AdoptPin(CFupConnect* pin) {
    Adopt(pin);
    if (pin) Adopt(pin->Operand());
  }
  // The element's id comes from the text or is handed out at the end.
  void Adopt(CElement* e);
  void AddPending(CElement* e) {
    if (e && std::find(pending_.begin(), pending_.end(), e) == pending_.end()) pending_.push_back(e);
  }
  // The element goes away before the end of the read.
  void Forget(CElement* e) {
    pending_.erase(std::remove(pending_.begin(), pending_.end(), e), pending_.end());
    adopted_.erase(std::remove(adopted_.begin(), adopted_.end(), e), adopted_.end());
    registered_.erase(e);
  }
  void ReadCommon(const Node& node, CElement* e);
  void ReadOperand(const Node& owner, COperand* op);
  void ReadInstance(const Node& node, CFupBoxImpl* box);
  // Each INPARAM holds the operand of the next input from pin `first` on.
  // `logicToo`: a parameter may hold the logic that feeds its input (the
  // signal of an edge box).
  void ReadOperandParams(const Node& node, CFupBoxImpl* box, LONG first, bool logicToo = false,
                         int depth = 0);
  // The assignment's target is replaced (clones without an explicit target,
  // incremental checks): its type, or 0 when the text's target stays.
  LONG ReplacedTargetType() const;
  // Settles a target once it is read: its operands are editable as the
  // condition's EditableTarget says; a target the read replaced by another
  // type (`replaced`) takes the texts of the condition's target.
  void FinishTarget(CFupBoxImpl* coil, bool replaced);
  // The VIRTUALLINEIN elements of an assignment: each one's line input
  // feeds a further input of the assignment; with `first` the first one
  // feeds input 1.
  void ReadVirtualLineIns(const Node& node, CFupBoxImpl* coil, int depth, bool first);

  // ---- element readers ----
  // A box element (AND, OR, XOR, BOX, BOXCONTACT, MIDLINE), or null for any
  // other name.
  CFupBoxImpl* ReadBoxElement(const Node& node, int depth);
  // `branchTarget`: a target below a branch point, whose line input holds
  // the branch point's value.
  CFupBoxImpl* ReadAssign(const Node& node, int depth, bool branchTarget);
  void ReadBranchPoint(const Node& node, CFupBoxImpl* top, int depth);
  CFupBoxImpl* ReadNode(const Node& node, LONG type, int depth);
  CFupBoxImpl* ReadBoxContact(const Node& node, int depth);
  CFupBoxImpl* ReadMidline(const Node& node, int depth);
  CFupBoxImpl* ReadBox(const Node& node, int depth);
  // Fills `pin` from one logic element: a contact gives its operand, a box
  // feeds it, a negation inverts it. `owner` is the element being read.
  // `anyPin`: the box may feed a pin that takes no box from the editor.
  void FillPin(CFupConnect* pin, const Node& child, const Node& owner, int depth, bool anyPin = false);
  // Whether the element reads as a box (a negation of a contact does too).
  bool ReadsBox(const Node& n) const {
    return Is(n, xml::kAnd) || Is(n, xml::kOr) || Is(n, xml::kXor) || Is(n, xml::kBoxContact) ||
           Is(n, xml::kMidline) || Is(n, xml::kBox) || Is(n, xml::kNot);
  }
  // The input of an AND, OR or XOR box that stands for an open branch.
  void MarkOpenBranch(CFupConnect* pin);
  // The LINEIN child (first child) of `node` into the box's input 1.
  void ReadLineIn(const Node& node, CFupBoxImpl* box, int depth, bool required);
  // The box's parameter elements of one kind against its description, in
  // document and description order.
  void CheckBoxParams(ZemMetaParamSpecifier which, const Node& node, const CFupBoxImpl* box) const;
  // `box` feeds `pin`; the pin's operand goes.
  void Feed(CFupConnect* pin, CFupBoxImpl* box, const Node& owner, bool anyPin = false);

  CCondition* condition_;
  bool short_;
  bool checking_;
  std::vector<ComPtr<IUnknown>> created_;  // the boxes, in creation order
  std::vector<CElement*> adopted_;         // every element whose id the read set
  std::vector<CElement*> pending_;
  std::set<CElement*> registered_;
};

void CXmlFupReader::Load(tk::xml::Document& doc, const std::string& text) {
  if (doc.LoadXml(std::string_view(text))) return;
  const tk::xml::ParseError& e = doc.GetParseError();
  if (e.code == 0) return;
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "0x%.8X: %ld/%ld %s", static_cast<unsigned>(e.code), e.line, e.linePos,
                e.reason.c_str());
  Throw(buffer, "", zemXMLSyntax);
}

// At most one open branch in the whole document; branch points stand only
// in the line input of an assignment.
void CXmlFupReader::PreScan(const tk::xml::Document& doc) {
  const Node root = doc.DocumentElement();
  if (!root) return;
  int openBranches = 0;
  std::vector<Node> stack{root};
  while (!stack.empty()) {
    const Node n = stack.back();
    stack.pop_back();
    if (Is(n, xml::kOpenBranch) && ++openBranches > 1)
      Throw(LongName(xml::kOpenBranch), "", zemXMLOpenBranch);
    if (Is(n, xml::kBranchPoint) && !(Is(n.Parent(), xml::kLineIn) && Is(n.Parent().Parent(), xml::kAssign)))
      Throw("", "", zemXMLLangNotSupported);
    const std::vector<Node> kids = Kids(n);
    stack.insert(stack.end(), kids.begin(), kids.end());
  }
}

bool CXmlFupReader::Read(const tk::xml::Document& doc, XmlReadResult* out) {
  const Node root = doc.DocumentElement();
  if (!root) return false;
  if (checking_) {
    if (root.Name() != W(xml::kDocument)) return false;
    if (auto version = Attr(root, xml::kSyntaxVersion); version && *version != W(xml::kSyntaxVersionValue))
      Throw(*version, "", zemXMLVersion);
    out->comment = Attr(root, xml::kComment);
  }
  const Node network = Child(root, xml::kNetwork);
  if (!network) return false;
  const std::vector<Node> kids = Kids(network);
  if (kids.empty()) {
    out->start = nullptr;
    return true;
  }
  const Node first = kids.front();
  CFupBoxImpl* top = nullptr;
  if (Is(first, xml::kAssign)) {
    top = ReadAssign(first, 1, false);
  } else if (Is(first, xml::kMidline) || Is(first, xml::kBox)) {
    // A network that ends in a box output gets an empty assignment behind it.
    top = CreateBox(zemTargetElementEMPTY, 1, first);
    Feed(top->Input(1), ReadBoxElement(first, 1), first);
  } else {
    Throw(first.Xml(), first.Name(), zemXMLTagSeq);
  }
  for (const auto& unknown : created_)
    if (CElement* e = ElementOf(unknown.Get())) e->UpdateAvailability();
  // Each takes the id below the one before (the condition's next negative
  // id, now that the one before is registered).
  for (CElement* e : pending_) e->SetID(condition_->NextNegativeID());
  pending_.clear();
  registered_.clear();
  out->start = top;
  return true;
}

void CXmlFupReader::Rollback() {
  for (CElement* e : adopted_) condition_->UnregisterElement(e->Id(), e->Face());
  for (const auto& unknown : created_)
    if (CElement* e = ElementOf(unknown.Get()); e && !e->IsDeleted()) e->SetDeleted(true);
  created_.clear();
  adopted_.clear();
  pending_.clear();
  registered_.clear();
}

// ---- boxes and ids ------------------------------------------------------------------

LONG CXmlFupReader::FindType(const std::string& mnemonic, LONG base) {
  auto& catalog = CObjectTypeCatalog::Get();
  LONG id = catalog.FindByMnemonic(mnemonic, base, condition_->SetDescription(), -1, -1, 0);
  if (id == 0) id = catalog.FindByMnemonic(mnemonic, base, nullptr, -1, -1, 0);
  return id;
}

CFupBoxImpl* CXmlFupReader::CreateBox(LONG elementId, LONG inputs, const Node& node,
                                      const ObjectDescEntry* own) {
  CObjectTypeCatalog::Get().EnsureLoaded();
  ComPtr<CFupBoxImpl> box;
  if (own) {
    ComPtr<CFupBox> function;
    if (FAILED(tk::com::CreateComObject(&function))) throw std::bad_alloc();
    function->SetCondition(condition_);
    function->SetOwnDescription(*own);
    box = function;
    if (!box->BuildPins(elementId)) {
      box->SetDeleted(true);
      box = nullptr;
    }
  } else {
    box = CreateFupBox(condition_, elementId, inputs);
  }
  if (!box) Throw(node.Xml(), "", zemXMLUnknownObject);
  created_.push_back(box->GetUnknown());
  Adopt(box.Get());
  Adopt(box->OperatorOperand());
  Adopt(box->InstanceOperand());
  for (CFupConnections* pins : {box->Inputs(), box->Outputs()}) {
    if (!pins) continue;
    for (const auto& pin : pins->Pins()) {
      Adopt(pin.Get());
      Adopt(pin->Operand());
    }
  }
  return box.Get();
}

void CXmlFupReader::Adopt(CElement* e) {
  if (!e) return;
  condition_->UnregisterElement(e->Id(), e->Face());
  e->StoreId(0);
  adopted_.push_back(e);
  AddPending(e);
}

void CXmlFupReader::ReadCommon(const Node& node, CElement* e) {
  if (!e) return;
  if (auto host = Attr(node, xml::kHostData)) e->SetHostData(*host);
  const auto uid = Attr(node, xml::kUID);
  if (!uid) return;
  const LONG id = ParseId(*uid);
  if (id == 0) {
    // A snapshot gives an element that had no id none again: undo and redo
    // give back the network exactly as it was written.
    if (!registered_.count(e) && !condition_->InUndo()) AddPending(e);
    return;
  }
  e->SetID(id);
  registered_.insert(e);
  pending_.erase(std::remove(pending_.begin(), pending_.end(), e), pending_.end());
}

void CXmlFupReader::ReadOperand(const Node& owner, COperand* op) {
  const Node node = Child(owner, xml::kOperand);
  if (!node) Throw(owner.Xml(), LongName(xml::kOperand), zemXMLTagSeq);
  if (!op) Throw(owner.Xml(), LongName(xml::kOperand), zemXMLTagSeq);
  if (auto name = Attr(node, xml::kName)) op->SetText(*name, false);
  op->SetComments(Attr(node, xml::kComment).value_or(""), Attr(node, xml::kSComment).value_or(""));
  if (auto symbol = Attr(node, xml::kSName)) op->SetSymbol(*symbol);
  if (auto readOnly = Attr(node, xml::kIsReadOnly)) op->SetEditable(*readOnly != W(xml::kYes));
  ReadCommon(node, op);
}

void CXmlFupReader::ReadInstance(const Node& node, CFupBoxImpl* box) {
  const Node instance = Child(node, xml::kInstance);
  if (!instance) return;
  if (!box->InstanceOperand()) Throw(node.Xml(), LongName(xml::kInstance), zemXMLTagSeq);
  ReadOperand(instance, box->InstanceOperand());
}

// ---- element readers ----------------------------------------------------------------

CFupBoxImpl* CXmlFupReader::ReadBoxElement(const Node& node, int depth) {
  if (depth > kMaxXmlReadDepth) Throw("elements nested too deeply", "", zemXMLSyntax);
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  if (Is(node, xml::kAnd)) return ReadNode(node, catalog.GetElementIdFromName("Fup AND Element"), depth);
  if (Is(node, xml::kOr)) return ReadNode(node, catalog.GetElementIdFromName("Fup OR Element"), depth);
  if (Is(node, xml::kXor)) return ReadNode(node, catalog.GetElementIdFromName("Fup XOR Element"), depth);
  if (Is(node, xml::kBoxContact)) return ReadBoxContact(node, depth);
  if (Is(node, xml::kMidline)) return ReadMidline(node, depth);
  if (Is(node, xml::kBox)) return ReadBox(node, depth);
  return nullptr;
}

LONG CXmlFupReader::ReplacedTargetType() const {
  const bool fixedTarget = !condition_->EditableTargetFlag() || condition_->NoExplicitTargetFlag();
  const CCondition::XmlTargetContext* context = condition_->GetXmlTargetContext();
  if (!context && !(condition_->IsClone() && fixedTarget)) return 0;
  if (!fixedTarget) return zemTargetElementEMPTY;
  if (context) return context->elementType != 0 ? context->elementType : zemTargetElementEMPTY;
  auto& catalog = CObjectTypeCatalog::Get();
  LONG id = catalog.FindByMnemonic("=", zemTargetElement, condition_->SetDescription(), -1, -1, 0);
  if (id == 0) id = catalog.FindByMnemonic("=", zemTargetElement, nullptr, -1, -1, 0);
  return id != 0 ? id : zemTargetElementEMPTY;
}

void CXmlFupReader::FinishTarget(CFupBoxImpl* coil, bool replaced) {
  const bool editable = condition_->EditableTargetFlag();
  const bool noExplicit = condition_->NoExplicitTargetFlag();
  const CCondition::XmlTargetContext* context = condition_->GetXmlTargetContext();
  const bool changed = replaced && coil->ElementId() != zemTargetElementEMPTY;
  if (COperand* op = coil->OperatorOperand(); op && op->Editable()) op->SetEditable(editable);
  const auto finish = [&](COperand* op, const std::string& text) {
    if (!op) return;
    if (changed) {
      op->SetText(text, true);
      AddPending(op);
    }
    if (op->Editable()) op->SetEditable(editable);
    if (noExplicit) op->SetReaderFlag(false);
  };
  finish(coil->InstanceOperand(), context ? context->instanceText : condition_->DefaultBinOpndText());
  CFupConnect* value = coil->Inputs()->GetCount() > 1 ? coil->Input(2) : nullptr;
  finish(value ? value->Operand() : nullptr, context ? context->operandText : condition_->NameText());
  if (changed) AddPending(coil);
}

CFupBoxImpl* CXmlFupReader::ReadAssign(const Node& node, int depth, bool branchTarget) {
  if (depth > kMaxXmlReadDepth) Throw("elements nested too deeply", "", zemXMLSyntax);
  const std::vector<Node> kids = Kids(node);
  const std::vector<Node> in =
      !kids.empty() && Is(kids.front(), xml::kLineIn) ? Kids(kids.front()) : std::vector<Node>();
  const bool value = !in.empty() && Is(in.front(), xml::kBranchValue);
  // A target below a branch point takes the branch point's value and
  // nothing else; the branch point links it in.
  if (branchTarget != value) Throw("", "", zemXMLLangNotSupported);

  // A target the condition fixes: only the logic of the text's target is
  // read, the target itself is the condition's.
  if (const LONG replaced = ReplacedTargetType()) {
    if (kids.empty() || !Is(kids.front(), xml::kLineIn))
      Throw(node.Xml(), LongName(xml::kLineIn), zemXMLTagSeq);
    CFupBoxImpl* coil = CreateBox(replaced, 1, node);
    if (!branchTarget) {
      if (!in.empty() && Is(in.front(), xml::kBranchPoint))
        ReadBranchPoint(in.front(), coil, depth + 1);
      else
        ReadLineIn(node, coil, depth, true);
    }
    FinishTarget(coil, true);
    return coil;
  }

  const bool openAssign = static_cast<bool>(Child(node, xml::kOpenAssign));
  const std::string kind = Attr(node, xml::kName).value_or("");
  const LONG type = openAssign ? zemTargetElementEMPTY : FindType(kind, zemTargetElement);
  CFupBoxImpl* coil = CreateBox(type, 1, node);
  // A coil without a kind keeps it empty.
  if (!openAssign && kind.empty() && coil->OperatorOperand()) coil->OperatorOperand()->SetKindText(kind);
  ReadCommon(node, coil);
  // An assignment whose line input is virtual has no LINEIN of its own.
  const bool virtualFirst =
      !branchTarget && (kids.empty() || !Is(kids.front(), xml::kLineIn)) && Child(node, xml::kVirtualLineIn);
  if (!branchTarget && !virtualFirst) {
    if (!in.empty() && Is(in.front(), xml::kBranchPoint)) {
      ReadCommon(kids.front(), coil->Input(1));
      ReadBranchPoint(in.front(), coil, depth + 1);
    } else {
      ReadLineIn(node, coil, depth, checking_);
    }
  }
  if (!openAssign) {
    ReadInstance(node, coil);
    // The parameter inputs hold operands, in pin order after the line input.
    ReadOperandParams(node, coil, 2);
  }
  ReadVirtualLineIns(node, coil, depth, virtualFirst);
  FinishTarget(coil, false);
  return coil;
}

void CXmlFupReader::ReadVirtualLineIns(const Node& node, CFupBoxImpl* coil, int depth, bool first) {
  Node vl = Child(node, xml::kVirtualLineIn);
  for (int level = depth + 1; vl; ++level) {
    if (level > kMaxXmlReadDepth) Throw("elements nested too deeply", "", zemXMLSyntax);
    const std::vector<Node> kids = Kids(vl);
    const std::vector<Node> inner = kids.empty() ? std::vector<Node>() : Kids(kids.front());
    if (inner.empty()) Throw(node.Xml(), "", zemXMLTagSeq);
    CFupConnect* pin = nullptr;
    if (first) {
      pin = coil->Input(1);
      if (!pin) Throw(node.Xml(), "", zemXMLTagSeq);
      first = false;
    } else {
      ComPtr<CFupConnect> added;
      if (FAILED(tk::com::CreateComObject(&added))) throw std::bad_alloc();
      added->SetCondition(condition_);
      if (!added->InitPin(zemFUPConnectElement, true)) throw std::bad_alloc();
      added->AttachTo(coil);
      if (added->OwnerBox() != coil) Throw(node.Xml(), "", zemXMLLangNotSupported);
      // It takes the description of the line input it stands for.
      if (CFupConnect* lineIn = coil->Input(1)) added->SetParamDesc(lineIn->ParamDesc(), true);
      AdoptPin(added.Get());
      pin = added.Get();
    }
    // A virtual line input carries the output of a box.
    if (!ReadsBox(inner.front())) Throw(node.Xml(), inner.front().Name(), zemXMLTagSeq);
    ReadCommon(kids.front(), pin);
    FillPin(pin, inner.front(), node, level);
    pin->virtualLineIn = true;
    vl = Child(vl, xml::kVirtualLineIn);
  }
}

// The logic of the branch input feeds the first target of the branch
// output, each target feeds the next, and the last one feeds the line
// input of `top`. BPId and BPRef are not read.
void CXmlFupReader::ReadBranchPoint(const Node& node, CFupBoxImpl* top, int depth) {
  const std::vector<Node> kids = Kids(node);
  if (kids.size() != 2) Throw(node.Xml(), "", zemXMLTagSeq);
  CFupConnect* pin = top->Input(1);
  if (!pin) Throw(node.Xml(), "", zemXMLTagSeq);
  const std::vector<Node> input = Kids(kids[0]);
  // A contact on the branch input ends up at the first target's input,
  // which takes its UID and host data: it is read there once that target
  // is linked in.
  const bool contact = !input.empty() && Is(input.front(), xml::kContact);
  if (!input.empty() && !contact) FillPin(pin, input.front(), node, depth);
  const std::vector<Node> targets = Kids(kids[1]);
  if (targets.empty()) Throw(node.Xml(), "", zemXMLTagSeq);
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!Is(targets[i], xml::kAssign)) Throw(node.Xml(), "", zemXMLTagSeq);
    CFupBoxImpl* coil = ReadAssign(targets[i], depth + 1, true);
    CFupConnect* first = coil->Input(1);
    if (!first) Throw(node.Xml(), "", zemXMLLangNotSupported);
    Forget(first->Operand());  // the link hands it the branch input
    if (!FupLinkBox(coil, pin)) Throw(node.Xml(), "", zemXMLLangNotSupported);
    if (i == 0 && contact) FillPin(first, input.front(), node, depth);
  }
}

void CXmlFupReader::ReadOperandParams(const Node& node, CFupBoxImpl* box, LONG first, bool logicToo,
                                      int depth) {
  LONG index = first;
  for (const Node& param : ChildrenNamed(node, xml::kInParam)) {
    CFupConnect* pin = box->Input(index++);
    if (!pin || !pin->Operand()) Throw(node.Xml(), LongName(xml::kInParam), zemXMLTagSeq);
    ReadCommon(param, pin);
    const std::vector<Node> kids = Kids(param);
    if (logicToo && !kids.empty() && !Is(kids.front(), xml::kOperand)) {
      FillPin(pin, kids.front(), node, depth + 1, true);
      continue;
    }
    ReadOperand(param, pin->Operand());
  }
}

CFupBoxImpl* CXmlFupReader::ReadNode(const Node& node, LONG type, int depth) {
  const std::vector<Node> kids = Kids(node);
  if (kids.empty()) Throw(node.Xml(), "", zemXMLTagSeq);
  CFupBoxImpl* box = CreateBox(type, static_cast<LONG>(kids.size()), node);
  ReadCommon(node, box);
  const bool isAnd = Is(node, xml::kAnd);
  const bool isOr = Is(node, xml::kOr);
  for (size_t i = 0; i < kids.size(); ++i) {
    CFupConnect* pin = box->Input(static_cast<LONG>(i) + 1);
    if (!pin) Throw(node.Xml(), kids[i].Name(), zemXMLTagSeq);
    if (Is(kids[i], xml::kOpenBranch)) {
      // An open branch ends a series and is no first row of a parallel.
      const bool allowed = (isAnd && i + 1 == kids.size()) || (isOr && i != 0);
      if (!allowed) Throw(node.Xml(), LongName(xml::kOpenBranch), zemXMLTagSeq);
      MarkOpenBranch(pin);
      continue;
    }
    FillPin(pin, kids[i], node, depth);
  }
  return box;
}

void CXmlFupReader::MarkOpenBranch(CFupConnect* pin) {
  if (!pin->Operand()) Throw("", LongName(xml::kOpenBranch), zemXMLTagSeq);
  pin->SetPinKind(zemFUPConnectElement);
  if (!condition_->IsClone()) pin->Operand()->SetReaderFlag(true);
}

CFupBoxImpl* CXmlFupReader::ReadBoxContact(const Node& node, int depth) {
  const std::string name = Attr(node, xml::kName).value_or("");
  if (name.empty()) Throw(node.Xml(), "", zemXMLUnknownObject);
  const LONG base = name == "POS" || name == "NEG" ? zemFUPEdgeElementPos : zemFUPCompareElement;
  CFupBoxImpl* box = CreateBox(FindType(name, base), 2, node);
  ReadCommon(node, box);
  if (!Child(node, xml::kLineIn)) Throw(node.Xml(), LongName(xml::kLineIn), zemXMLTagSeq);
  if (!Child(node, xml::kLineOut)) Throw(node.Xml(), LongName(xml::kLineOut), zemXMLTagSeq);
  ReadInstance(node, box);
  // The signal of an edge box may be logic.
  ReadOperandParams(node, box, 1, base == zemFUPEdgeElementPos, depth);
  return box;
}

CFupBoxImpl* CXmlFupReader::ReadMidline(const Node& node, int depth) {
  CFupBoxImpl* box = CreateBox(FindType(Attr(node, xml::kName).value_or(""), zemMidlineElement), 1, node);
  ReadCommon(node, box);
  ReadLineIn(node, box, depth, true);
  if (!Child(node, xml::kLineOut)) Throw(node.Xml(), LongName(xml::kLineOut), zemXMLTagSeq);
  if (!Child(node, xml::kInstance)) Throw(node.Xml(), LongName(xml::kInstance), zemXMLTagSeq);
  ReadInstance(node, box);
  return box;
}

CFupBoxImpl* CXmlFupReader::ReadBox(const Node& node, int depth) {
  const std::string name = Attr(node, xml::kName).value_or("");
  LONG type = FindType(name, zemFunctionElement);
  if (type == 0) type = zemFunctionElement;  // the generic box keeps the name as its text
  std::optional<ObjectDescEntry> own;
  const LONG named = type;
  try {
    type = ResolveXmlBoxType(node, short_, type, &own);
  } catch (const CXMLReadingException& e) {
    Throw(e.text, e.context.value_or(""), e.detail);
  }
  CFupBoxImpl* box = CreateBox(type, 2, node, own ? &*own : nullptr);
  // A box not named yet ("??") that carries the parameters written with it
  // is read from that description, and stays the generic box the text
  // parser makes of it: its type may still be chosen or typed.
  const bool generic = type == 0 && named == zemFunctionElement && name == "??";
  if (COperand* op = box->OperatorOperand()) {
    if (type == zemFunctionElement) op->SetText(name, false);
    op->SetComments(Attr(node, xml::kComment).value_or(""), Attr(node, xml::kSComment).value_or(""));
    if (auto symbol = Attr(node, xml::kSName)) op->SetSymbol(*symbol);
  }
  ReadCommon(node, box);
  ReadLineIn(node, box, depth, true);
  if (!Child(node, xml::kLineOut)) Throw(node.Xml(), LongName(xml::kLineOut), zemXMLTagSeq);
  if (type == zemFunctionElement) return box;  // the generic box keeps no parameters
  // A dynamic box is not checked against a description.
  if (checking_ && !box->dynamic) {
    CheckBoxParams(zemMetaInParam, node, box);
    CheckBoxParams(zemMetaInOutParam, node, box);
    CheckBoxParams(zemMetaOutParam, node, box);
  }
  ReadInstance(node, box);
  LONG index = 2;
  for (const Node& param : Kids(node)) {
    const bool in = Is(param, xml::kInParam);
    if (!in && !Is(param, xml::kInOutParam)) continue;
    CFupConnect* pin = box->Input(index++);
    if (!pin) Throw(node.Xml(), LongName(xml::kInParam), zemXMLTagSeq);
    ReadCommon(param, pin);
    const std::vector<Node> kids = Kids(param);
    if (in && !kids.empty() && !Is(kids.front(), xml::kOperand)) {
      FillPin(pin, kids.front(), node, depth);
    } else {
      ReadOperand(param, pin->Operand());
    }
  }
  LONG out = 0;
  for (const Node& param : ChildrenNamed(node, xml::kOutParam)) {
    CFupConnect* pin = box->Outputs() ? box->Outputs()->At(out++) : nullptr;
    if (!pin || !pin->Operand()) Throw(node.Xml(), LongName(xml::kOutParam), zemXMLTagSeq);
    ReadCommon(param, pin);
    ReadOperand(param, pin->Operand());
  }
  if (generic) box->SetElementId(zemFunctionElement);
  return box;
}

void CXmlFupReader::CheckBoxParams(ZemMetaParamSpecifier which, const Node& node,
                                   const CFupBoxImpl* box) const {
  const Word tag = which == zemMetaInParam    ? xml::kInParam
                   : which == zemMetaOutParam ? xml::kOutParam
                                              : xml::kInOutParam;
  const std::vector<Node> params = ChildrenNamed(node, tag);
  size_t i = 0;
  if (const ObjectDescEntry* desc = box->Description()) {
    for (const ParamDescEntry& p : desc->params) {
      if (p.specifier != which) continue;
      if (i >= params.size()) Throw(node.Xml(), KopParamName(condition_, p), zemXMLParam);
      const std::string name = Attr(params[i], xml::kName).value_or("");
      if (!name.empty() && name != p.name.value_or("") && name != p.intName.value_or(""))
        Throw(node.Xml(), name, zemXMLParam);
      const std::string type = Attr(params[i], xml::kType).value_or("");
      if (!type.empty() && !p.datatype.value_or("").empty() && type != *p.datatype)
        Throw(node.Xml(), name, zemXMLDataType);
      ++i;
    }
  }
  if (i < params.size()) Throw(node.Xml(), Attr(params[i], xml::kName).value_or(""), zemXMLParam);
}

void CXmlFupReader::ReadLineIn(const Node& node, CFupBoxImpl* box, int depth, bool required) {
  const std::vector<Node> kids = Kids(node);
  if (kids.empty() || !Is(kids.front(), xml::kLineIn)) {
    if (required) Throw(node.Xml(), LongName(xml::kLineIn), zemXMLTagSeq);
    return;
  }
  const Node lineIn = kids.front();
  CFupConnect* pin = box->Input(1);
  if (!pin) Throw(node.Xml(), LongName(xml::kLineIn), zemXMLTagSeq);
  // The UID and host data of a line input belong to its pin.
  ReadCommon(lineIn, pin);
  const std::vector<Node> inner = Kids(lineIn);
  if (!inner.empty()) FillPin(pin, inner.front(), node, depth);
}

void CXmlFupReader::Feed(CFupConnect* pin, CFupBoxImpl* box, const Node& owner, bool anyPin) {
  if (!box || !(anyPin || pin->CanConnectTo())) Throw(owner.Xml(), "", zemXMLLangNotSupported);
  Forget(pin->Operand());  // the pin drops it
  pin->AssignOperand(nullptr, false, true);
  pin->SetSourceBox(box);
}

void CXmlFupReader::FillPin(CFupConnect* pin, const Node& child, const Node& owner, int depth, bool anyPin) {
  if (depth > kMaxXmlReadDepth) Throw("elements nested too deeply", "", zemXMLSyntax);
  if (Is(child, xml::kContact)) {
    if (Attr(child, xml::kIsNegated) == W(xml::kYes)) pin->SetPinKind(zemFUPNegConnectElement);
    pin->fromPowerRail = Attr(child, xml::kIsFromPowerRail) == W(xml::kYes);
    ReadCommon(child, pin);
    ReadOperand(child, pin->Operand());
    return;
  }
  if (Is(child, xml::kNot)) {
    pin->SetPinKind(zemFUPNegConnectElement);
    ReadCommon(child, pin);
    const std::vector<Node> kids = Kids(child);
    CFupBoxImpl* content = kids.empty() ? nullptr : ReadBoxElement(kids.front(), depth + 1);
    if (!content) {
      // A negated operand: a one-input AND box holds it and feeds the
      // negated pin.
      if (!kids.empty() && !Is(kids.front(), xml::kContact))
        Throw(child.Xml(), kids.front().Name(), zemXMLTagSeq);
      CFupBoxImpl* box =
          CreateBox(CObjectTypeCatalog::Get().GetElementIdFromName("Fup AND Element"), 1, child);
      if (!kids.empty()) FillPin(box->Input(1), kids.front(), child, depth + 1);
      content = box;
    }
    Feed(pin, content, owner, anyPin);
    return;
  }
  // Open branches end a series or a row of an AND or OR box (ReadNode).
  if (Is(child, xml::kOpenBranch)) Throw(owner.Xml(), LongName(xml::kOpenBranch), zemXMLTagSeq);
  if (Is(child, xml::kBranchPoint) || Is(child, xml::kBranchValue)) Throw("", "", zemXMLLangNotSupported);
  CFupBoxImpl* box = ReadBoxElement(child, depth + 1);
  if (!box) Throw(owner.Xml(), child.Name(), zemXMLTagSeq);
  Feed(pin, box, owner, anyPin);
}

}  // namespace fup_xml_reader

HRESULT ReadFupXml(CCondition* condition, const std::string& text, const CStringOptions& options,
                   bool checking, XmlReadResult* out, XmlReadProblem* problem) {
  using fup_xml_reader::CXmlFupReader;
  if (!condition || !out || !problem) return E_INVALIDARG;
  *out = XmlReadResult();
  *problem = XmlReadProblem();
  CXmlFupReader reader(condition, options, checking);
  try {
    tk::xml::Document doc;
    reader.Load(doc, text);
    reader.PreScan(doc);
    if (!reader.Read(doc, out)) {
      reader.Rollback();
      *out = XmlReadResult();
      return E_FAIL;
    }
  } catch (const fup_xml_reader::ReadingError& e) {
    reader.Rollback();
    *out = XmlReadResult();
    problem->text = e.context.empty() ? e.text : e.context + " && " + e.text;
    problem->detail = e.detail;
    return E_FAIL;
  } catch (const std::bad_alloc&) {
    reader.Rollback();
    *out = XmlReadResult();
    return E_OUTOFMEMORY;
  }
  out->elements = reader.TakeElements();
  return S_OK;
}

}  // namespace zem
