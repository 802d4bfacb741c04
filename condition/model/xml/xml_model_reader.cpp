/*
 * Builds a LAD network from condition XML, with elements linked left and right along a row and up
 * and down between rows. The work runs in a fixed order: the text is parsed, the whole document is
 * scanned for constructs LAD cannot hold, and then the first child of the network is read by
 * recursive descent. Each reader makes its element, reads what is nested in it and returns an end
 * of the finished piece, which the factory methods splice onto the next one. Ids come from the
 * text, and elements still waiting for one are numbered after the network is linked. Failures
 * travel as exceptions to the entry function, which undoes the elements gathered so far; on
 * success that same list passes to the caller.
 */
#include "condition/model/xml/xml_model_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>
#include <set>

#include "condition/model/catalogue/dynamic_box_meta.h"
#include "condition/model/catalogue/object_type_catalog.h"
#include "condition/model/document/condition.h"
#include "condition/model/elements/kop_box.h"
#include "condition/model/elements/kop_elements.h"
#include "condition/model/elements/operand.h"
#include "condition/model/model_helpers.h"
#include "condition/model/text/string_options.h"
#include "condition/model/xml/xml_vocabulary.h"
#include "platform/xml/document.h"
#include "platform/xml/node.h"

namespace zem {

namespace {

using tk::com::ComPtr;
using tk::xml::Node;
using xml::Word;

// Ends a read: the text, the value that was wrong and the detail bit.
struct ReadingError {
  std::string text;
  // When not empty it goes in front of the text: context "A" and text "B" are reported as "A &&
  // B".
  std::string context;
  LONG detail = 0;
};

// Because this does not return, callers may use a value right after a failed test has thrown, as
// the checks do with the result of NthParam. ReadKopXml catches the error and rolls back.
[[noreturn]] void Throw(std::string text, std::string context, LONG detail) {
  throw ReadingError{std::move(text), std::move(context), detail};
}

// Messages and part of the pre-scan use the long form of a word, whichever form the text is
// written in.
std::string LongName(Word w) { return std::string(xml::XmlWord(w, false)); }

using detail::IsBase;
// The four walkers need a non-null start and return the start itself when it has no neighbour on
// that side. Each follows one direction, so the leftmost element of a lower row is not found from
// an upper one.
CElement* Leftmost(CElement* e) {
  while (e->left) e = e->left;
  return e;
}
CElement* Rightmost(CElement* e) {
  while (e->right) e = e->right;
  return e;
}
CElement* Topmost(CElement* e) {
  while (e->up) e = e->up;
  return e;
}
CElement* Lowest(CElement* e) {
  while (e->down) e = e->down;
  return e;
}
// Sets both directions of this one pair and nothing else. The former neighbours keep their old
// pointers, so code that inserts into a row has to relink them itself.
void LinkRight(CElement* l, CElement* r) {
  l->right = r;
  r->left = l;
}
void LinkDown(CElement* u, CElement* d) {
  u->down = d;
  d->up = u;
}
// Puts a single new element directly right of `point`.
void InsertRightOf(CElement* point, CElement* e) {
  // The old neighbour is linked before point->right is overwritten. Putting X into A-B makes X-B
  // first and then A-X; in the other order B would be lost.
  if (CElement* old = point->right) LinkRight(e, old);
  LinkRight(point, e);
}

// Reads as many leading digits as there are: "12" and "12x" give 12. Text that is empty, starts
// with another character or exceeds the range gives 0, which ReadCommon takes as having no id.
LONG ParseId(const std::string& text) {
  LONG value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() ? value : 0;
}

class CXmlKopReader {
 public:
  // Checks against the element descriptions run if the caller asks for them and the options do not
  // restrict the text to its core. The condition is borrowed and has to outlive the reader.
  CXmlKopReader(CCondition* condition, const CStringOptions& options, bool checking)
      : condition_(condition),
        short_(options.XmlShortForm != 0),
        checking_(checking && !options.XmlCoreOnly) {
    created_.reserve(100);
  }

  void Load(tk::xml::Document& doc, const std::string& text);
  void PreScan(const tk::xml::Document& doc);
  // Several coils: branch points only in a coil's line-in, branch outputs
  // of coils that take the branch point's value (long names only).
  void PreScanBranchPoints(const Node& root);
  bool Read(const tk::xml::Document& doc, XmlReadResult* out);
  void Rollback();
  // Hands over the references that keep the elements alive, so after this call Rollback would find
  // nothing to undo.
  std::vector<ComPtr<IUnknown>> TakeElements() { return std::move(created_); }

 private:
  // ---- vocabulary and DOM helpers ----
  std::string_view W(Word w) const { return xml::XmlWord(w, short_); }
  bool Is(const Node& n, Word w) const { return n.IsElement() && n.Name() == W(w); }
  std::optional<std::string> Attr(const Node& n, Word w) const { return n.GetAttribute(W(w)); }
  // Text and comment nodes are skipped, so tests by position, such as the first child being the
  // line-in, do not depend on how the XML is indented.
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

  // ---- elements and ids ----
  LONG FindType(const std::string& mnemonic, LONG base);
  CElement* Create(LONG elementId, LONG elementClass, const Node& node);
  CElement* NewStructural(LONG elementId) { return Create(elementId, elementId, Node()); }
  // An element is listed once, however often it is added; a second entry would give it a second id
  // in Read. The order of the list is the order in which the provisional ids are handed out.
  void AddPending(CElement* e) {
    if (std::find(pending_.begin(), pending_.end(), e) == pending_.end()) pending_.push_back(e);
  }
  void ReadCommon(const Node& node, CElement* e);

  // ---- element readers ----
  // What the line-in of an element may hold besides logic: the network's
  // coil a branch point, a coil below a branch point only its value.
  enum class LineIn { kLogic, kCoil, kBranchCoil };
  bool ReadElement(const Node& node, int depth, CElement** out);
  CElement* ReadAssign(const Node& node, int depth, LineIn role);
  CElement* ReadMidline(const Node& node, int depth);
  CElement* ReadContact(const Node& node);
  CElement* ReadBoxContact(const Node& node);
  CElement* ReadBox(const Node& node, int depth);
  CElement* ReadNot(const Node& node, int depth);
  CElement* ReadAnd(const Node& node, int depth);
  CElement* ReadOr(const Node& node, int depth);
  bool ReadLineIn(const Node& node, CElement* e, int depth, LineIn role = LineIn::kLogic);
  CElement* ReadBranchPoint(const Node& node, int depth);
  void ReadOperand(const Node& owner, COperand* op);
  void ReadInstance(const Node& node, CElement* e);
  void ReadInParam(size_t index, const Node& node, CElement* e);

  // ---- boxes ----
  CKopBox* CreateBox(LONG type, const Node& node, const ObjectDescEntry* own = nullptr);
  ComPtr<COperand> NewOperand();
  ComPtr<CKopConnect> NewPin();
  void RemoveCreated(CElement* e);
  void ReadBoxInstance(const Node& node, CKopBox* box);
  void ReadBoxInParams(const Node& node, CKopBox* box, int depth);
  void ReadBoxInOutParams(const Node& node, CKopBox* box);
  void ReadBoxOutParams(const Node& node, CKopBox* box);
  void FinishBox(CKopBox* box);
  std::string MnemonicName(const ParamDescEntry& p) const;

  // ---- checks against the element descriptions ----
  const ParamDescEntry* NthParam(const CElement* e, ZemMetaParamSpecifier which, size_t ordinal) const;
  void CheckParamCount(const Node& node, LONG found, const CElement* e, ZemMetaParamSpecifier which,
                       Word tag) const;
  void CheckParamName(const Node& node, const Node& param, size_t ordinal, const CElement* e,
                      ZemMetaParamSpecifier which) const;
  void CheckParamType(const Node& node, const Node& param, size_t ordinal, const CElement* e,
                      ZemMetaParamSpecifier which) const;
  void CheckBoxParams(ZemMetaParamSpecifier which, const Node& node, const CKopBox* box) const;

  // ---- LAD model factory ----
  CElement* AppendAnd(CElement* acc, CElement* e);
  CElement* AppendOr(CElement* acc, CElement* e, bool firstAppend);
  CElement* OpenBranchAnd(CElement* acc) { return AppendAnd(acc, NewStructural(zemKOPOpenBranchElement)); }
  CElement* OpenBranchOr(CElement* acc, bool firstAppend) {
    return AppendOr(acc, NewStructural(zemKOPOpenBranchElement), firstAppend);
  }
  void CloseOr(CElement* e);
  void ConnectLineIn(CElement* e, CElement* input);
  CKopConnect* ConnectBoxInput(CKopBox* box, CElement* input);
  CKopConnect* AttachOutParam(CKopBox* box, COperand* op, LONG index);
  // The negation acts on what stands left of it, so it goes behind the end of its content. Without
  // content it stays a row of its own.
  void AttachNegated(CElement* negation, CElement* content) {
    if (content) InsertRightOf(Rightmost(content), negation);
  }
  void FinishTarget(CElement* target);
  CElement* CreateBranchValue(CElement* previous);
  void AttachBranchTarget(CElement* target, CElement* value);
  CElement* GetRoot(CElement* end);

  CCondition* condition_;
  bool short_;
  bool checking_;
  // Holds the references that keep the made elements alive. The containers below store plain
  // pointers, so whatever is dropped from here early must leave them too, as RemoveCreated sees
  // to.
  std::vector<ComPtr<IUnknown>> created_;
  // Elements that still need a provisional id; ReadCommon takes one out when the text supplies an
  // id.
  std::vector<CElement*> pending_;
  // Elements that got their id from the text. A later UID that reads as 0 then does not put them
  // back among the pending ones.
  std::set<CElement*> registered_;
  // The top of the end column of each OR. GetRoot goes through them once the network is complete,
  // because the kinds of the row ends are known by then.
  std::vector<CElement*> parallelEnds_;
  // ConnectBoxInput looks at it directly after an input was read, and it counts there just for a
  // contact standing alone, which is then the contact read last.
  bool lastContactFromRail_ = false;  // of the contact read last
};

// ---- loading and pre-scan -------------------------------------------------------

void CXmlKopReader::Load(tk::xml::Document& doc, const std::string& text) {
  if (doc.LoadXml(std::string_view(text))) return;
  const tk::xml::ParseError& e = doc.GetParseError();
  // A failed load without an error code is not reported here. If it leaves no root element,
  // PreScan does nothing and Read returns false.
  if (e.code == 0) return;
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "0x%.8X: %ld/%ld %s", static_cast<unsigned>(e.code), e.line, e.linePos,
                e.reason.c_str());
  Throw(buffer, "", zemXMLSyntax);
}

void CXmlKopReader::PreScanBranchPoints(const Node& root) {
  const auto named = [](const Node& n, Word w) { return n && n.IsElement() && n.Name() == LongName(w); };
  const auto firstKid = [](const Node& n) {
    for (Node c = n.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement()) return c;
    return Node();
  };
  std::vector<Node> points, outputs;
  // Walks the tree with a stack of its own instead of recursion, since the depth limit of the
  // element readers does not apply yet. Children come out last one first, which does not matter
  // because the nodes are collected before they are judged.
  std::vector<Node> stack{root};
  while (!stack.empty()) {
    const Node n = stack.back();
    stack.pop_back();
    if (named(n, xml::kBranchPoint)) points.push_back(n);
    if (named(n, xml::kBranchOutput)) outputs.push_back(n);
    const std::vector<Node> kids = Kids(n);
    stack.insert(stack.end(), kids.begin(), kids.end());
  }
  // Without a branch point the branch outputs are not looked at here. Text in the short form takes
  // this way out where its words differ from the long ones; ReadLineIn, ReadElement and ReadAssign
  // then test the places again in either form.
  if (points.empty()) return;
  for (const Node& point : points) {
    // The accepted nesting is a coil, its line-in and in that the branch point.
    const Node lineIn = point.Parent();
    if (!named(lineIn, xml::kLineIn) || !named(lineIn.Parent(), xml::kAssign))
      Throw("", "", zemXMLLangNotSupported);
  }
  for (const Node& output : outputs) {
    for (const Node& coil : Kids(output)) {
      // A coil without children yields an empty node, which `named` turns into false, so it is
      // refused like one with a wrong first tag.
      const Node lineIn = firstKid(coil);
      if (!named(coil, xml::kAssign) || !named(lineIn, xml::kLineIn) ||
          !named(firstKid(lineIn), xml::kBranchValue))
        Throw("", "", zemXMLLangNotSupported);
    }
  }
}

void CXmlKopReader::PreScan(const tk::xml::Document& doc) {
  const Node root = doc.DocumentElement();
  if (!root) return;
  // The scan comes before the first element is made, so a document refused here leaves nothing in
  // the condition to undo.
  PreScanBranchPoints(root);
  if (condition_->IncrementalCheckEnabled() && !KopCheckIncrementalDocument(root))
    Throw("Incremental Syntax Check", "", zemXMLLangNotSupported);
  const std::string andName = LongName(xml::kAnd);
  std::vector<Node> stack{root};
  while (!stack.empty()) {
    const Node n = stack.back();
    stack.pop_back();
    if (Is(n, xml::kVirtualLineIn)) Throw(LongName(xml::kVirtualLineIn), "", zemXMLLangNotSupported);
    const std::vector<Node> kids = Kids(n);
    if (n.Name() == andName) {
      // Counting starts at 1 because a box, midline or negation may begin a row but not continue
      // one. An AND of box and contact passes this test, an AND of contact and box does not. The
      // names are compared in the long form.
      for (size_t i = 1; i < kids.size(); ++i) {
        const std::string k = kids[i].Name();
        if (k == LongName(xml::kBox) || k == LongName(xml::kMidline) || k == LongName(xml::kNot))
          Throw(andName, "", zemXMLLangNotSupported);
      }
    }
    stack.insert(stack.end(), kids.begin(), kids.end());
  }
}

// ---- the document -----------------------------------------------------------------

bool CXmlKopReader::Read(const tk::xml::Document& doc, XmlReadResult* out) {
  const Node root = doc.DocumentElement();
  if (!root) return false;
  // Without the checks the name of the root, its version and its comment are not looked at. With
  // them a missing version is accepted, but one that differs ends the read.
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
    // An empty network is a success without a start element; not even the structural start is
    // made.
    out->start = nullptr;
    return true;
  }
  // The first child of the network decides what is read; further children are not looked at.
  const Node first = kids.front();
  CElement* end = nullptr;
  if (Is(first, xml::kAssign)) {
    end = ReadAssign(first, 1, LineIn::kCoil);
  } else if (Is(first, xml::kMidline)) {
    // The network ends in a coil, so a midline at the top gets an empty target behind it. The node
    // is passed for error texts; its UID goes to the midline through ReadMidline.
    CElement* target = Create(zemTargetElementEMPTY, zemTargetElement, first);
    CElement* midline = ReadMidline(first, 1);
    ConnectLineIn(target, midline);
    FinishTarget(target);
    end = target;
  } else if (Is(first, xml::kBox)) {
    // As for a midline, an empty target closes the row behind the box. The box is read completely,
    // with its inputs, before the target is linked to its right.
    CElement* target = Create(zemTargetElementEMPTY, zemTargetElement, first);
    CElement* box = ReadBox(first, 1);
    ConnectLineIn(target, box);
    FinishTarget(target);
    end = target;
  } else {
    Throw(first.Xml(), first.Name(), zemXMLTagSeq);
  }
  // Needs the finished network: it walks to the left end of the top row and counts the row ends of
  // each OR. The start element it makes is pending like the other structural ones, so the ids are
  // given out after it.
  out->start = GetRoot(end);
  for (const auto& unknown : created_)
    if (CElement* e = ElementOf(unknown.Get())) e->UpdateAvailability();
  // Each takes the id below the one before (the condition's next negative
  // id, now that the one before is registered).
  for (CElement* e : pending_) e->SetID(condition_->NextNegativeID());
  pending_.clear();
  registered_.clear();
  return true;
}

void CXmlKopReader::Rollback() {
  // Unregistering needs the id and face of the element, so this loop runs before clear() drops the
  // references that may be the last ones.
  for (const auto& unknown : created_) {
    if (CElement* e = ElementOf(unknown.Get())) {
      condition_->UnregisterElement(e->Id(), e->Face());
      e->SetDeleted(true);
    }
  }
  created_.clear();
  pending_.clear();
  registered_.clear();
}

// ---- elements and ids -------------------------------------------------------------

LONG CXmlKopReader::FindType(const std::string& mnemonic, LONG base) {
  auto& catalog = CObjectTypeCatalog::Get();
  // The condition's own set of descriptions is searched first and the search without a set is the
  // fallback. If neither knows the mnemonic the result is 0, and the caller decides what that
  // means.
  LONG id = catalog.FindByMnemonic(mnemonic, base, condition_->SetDescription(), -1, -1, 0);
  if (id == 0) id = catalog.FindByMnemonic(mnemonic, base, nullptr, -1, -1, 0);
  return id;
}

// Takes the exact type wanted and the class it must belong to. A negated contact is type
// zemKOPNegContactElement in class zemKOPContactElement. Type 0, which FindType gives for an
// unknown name, selects the class's own type. The node serves error texts; attributes are read by
// the callers.
CElement* CXmlKopReader::Create(LONG elementId, LONG elementClass, const Node& node) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const LONG type = elementId != 0 ? elementId : elementClass;
  const ObjectDescEntry* desc = catalog.FindById(type);
  // Boxes are made by CreateBox, pins by the box readers.
  const LONG base = desc ? desc->baseElemId : 0;
  const LONG expectedBase = elementClass == zemKOPContactElement ? zemKOPContactElement : elementClass;
  bool simple = false;
  // Sorts the classes into plain structure, made as CKopElement, and elements with operands, made
  // as CSimpleObject. A class in neither group is refused.
  switch (elementClass) {
    case zemKOPStartElement:
    case zemKOPOpenElement:
    case zemKOPCloseElement:
    case zemKOPOpenBranchElement:
      break;
    case zemKOPContactElement:
    case zemKOPCompareElement:
    case zemKOPNegationElement:
    case zemKOPEdgeElementPos:
    case zemTargetElement:
    case zemMidlineElement:
      simple = true;
      break;
    default:
      Throw(node.Xml(), "", zemXMLUnknownObject);
  }
  // The described base must match the class, since callers cast the result by class. A type of
  // another family would make the cast to CSimpleObject wrong.
  if (!desc || base != expectedBase) Throw(node.Xml(), "", zemXMLUnknownObject);
  CElement* element = nullptr;
  if (simple) {
    ComPtr<CSimpleObject> e;
    // A comparison has a class of its own and is held through its base from here on, so the steps
    // below are shared by all simple elements.
    if (elementClass == zemKOPCompareElement) {
      ComPtr<CKopCompare> compare;
      if (FAILED(tk::com::CreateComObject(&compare))) throw std::bad_alloc();
      e = std::move(compare);
    } else if (FAILED(tk::com::CreateComObject(&e, type))) {
      throw std::bad_alloc();
    }
    e->SetCondition(condition_);
    // Listed before InitFromType, so that an element whose type cannot be set up is still undone
    // by Rollback. The list also keeps it alive once the local pointer goes out of scope and a raw
    // pointer is returned.
    created_.push_back(e->GetUnknown());
    if (!e->InitFromType(type)) Throw(node.Xml(), "", zemXMLUnknownObject);
    // The operands get their ids from the text, or provisional ones.
    for (COperand* op : {e->OperatorOperand(), e->InstanceOperand(), e->Operand1(), e->Operand2()}) {
      if (!op) continue;
      // Unregistering looks the operand up by its present id, so it has to come before the id is
      // set to 0.
      condition_->UnregisterElement(op->Id(), op->Face());
      op->StoreId(0);
    }
    // The operator has no tag of its own in the text that could carry an id, so it is put on the
    // list here. The other operands are handled by ReadOperand when their tag is reached.
    if (e->OperatorOperand()) AddPending(e->OperatorOperand());
    // Their pins take the ids of the parameter elements, or provisional ones.
    for (CKopConnect* pin : {e->Connect1(), e->Connect2()}) {
      if (!pin) continue;
      condition_->UnregisterElement(pin->Id(), pin->Face());
      pin->StoreId(0);
      AddPending(pin);
    }
    element = e.Get();
  } else {
    ComPtr<CKopElement> e;
    if (FAILED(tk::com::CreateComObject(&e, type))) throw std::bad_alloc();
    e->SetCondition(condition_);
    created_.push_back(e->GetUnknown());
    element = e.Get();
    AddPending(element);  // made by the factory, not by the text
  }
  return element;
}

void CXmlKopReader::ReadCommon(const Node& node, CElement* e) {
  if (auto host = Attr(node, xml::kHostData)) e->SetHostData(*host);
  // A missing UID changes nothing, so an element already pending stays pending. UID "21" sets id
  // 21 and takes the element off the list. UID "0", or one that is no number, puts it on the list
  // unless it already has an id from the text.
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

// ---- element readers --------------------------------------------------------------

bool CXmlKopReader::ReadElement(const Node& node, int depth, CElement** out) {
  *out = nullptr;
  // AND, OR, NOT, line-ins and box inputs each pass a depth one higher, so this bounds the
  // recursion and with it the use of the call stack.
  if (depth > kMaxXmlReadDepth) Throw("elements nested too deeply", "", zemXMLSyntax);
  if (Is(node, xml::kMidline)) {
    *out = ReadMidline(node, depth);
  } else if (Is(node, xml::kContact)) {
    *out = ReadContact(node);
  } else if (Is(node, xml::kAnd)) {
    *out = ReadAnd(node, depth);
  } else if (Is(node, xml::kOr)) {
    *out = ReadOr(node, depth);
  } else if (Is(node, xml::kXor)) {
    Throw(LongName(xml::kXor), "", zemXMLLangNotSupported);
  } else if (Is(node, xml::kNot)) {
    *out = ReadNot(node, depth);
  } else if (Is(node, xml::kBoxContact)) {
    *out = ReadBoxContact(node);
  } else if (Is(node, xml::kBox)) {
    *out = ReadBox(node, depth);
  } else if (Is(node, xml::kBranchValue) || Is(node, xml::kBranchPoint)) {
    // Only the line-in of a coil holds them (ReadLineIn).
    Throw("", "", zemXMLLangNotSupported);
  } else {
    // An unknown tag is reported by the return value instead of an exception, because the caller
    // knows the enclosing node and puts it into the message.
    return false;
  }
  return *out != nullptr;
}

CElement* CXmlKopReader::ReadAssign(const Node& node, int depth, LineIn role) {
  const std::string name = Attr(node, xml::kName).value_or("");
  const std::vector<Node> kids = Kids(node);
  if (role == LineIn::kBranchCoil) {
    // In either vocabulary form: a coil below a branch point takes the
    // branch point's value and nothing else.
    const std::vector<Node> in = kids.empty() ? std::vector<Node>() : Kids(kids.front());
    if (kids.empty() || !Is(kids.front(), xml::kLineIn) || in.empty() || !Is(in.front(), xml::kBranchValue))
      Throw("", "", zemXMLLangNotSupported);
  }
  // An open assignment is a coil not filled in yet. It becomes the empty target type whatever its
  // name says, and its instance and parameter are not read.
  const bool openAssign = !kids.empty() && Is(kids.front(), xml::kLineIn) && Child(node, xml::kOpenAssign);
  const LONG type = openAssign ? zemTargetElementEMPTY : FindType(name, zemTargetElement);
  CElement* target = Create(type, zemTargetElement, node);
  // A coil without a kind keeps it empty.
  if (auto* coil = static_cast<CSimpleObject*>(target);
      !openAssign && name.empty() && coil->OperatorOperand())
    coil->OperatorOperand()->SetKindText(name);
  ReadCommon(node, target);
  // The line-in puts the coil at the right end of its logic. Where there is no line-in the
  // operands are left as Create made them.
  if (ReadLineIn(node, target, depth, role) && !openAssign) {
    ReadInstance(node, target);
    ReadInParam(0, node, target);
  }
  // Comes after the operands are read, because ReadOperand may have made some of them read-only
  // and FinishTarget leaves those alone.
  FinishTarget(target);
  return target;
}

CElement* CXmlKopReader::ReadMidline(const Node& node, int depth) {
  const LONG type = FindType(Attr(node, xml::kName).value_or(""), zemMidlineElement);
  CElement* midline = Create(type, zemMidlineElement, node);
  ReadCommon(node, midline);
  // ReadLineIn returns false if the midline has no child elements. The line-out below must be
  // present, but its content is not used.
  if (!ReadLineIn(node, midline, depth)) Throw(node.Xml(), LongName(xml::kLineIn), zemXMLTagSeq);
  if (!Child(node, xml::kLineOut)) Throw(node.Xml(), LongName(xml::kLineOut), zemXMLTagSeq);
  if (!Child(node, xml::kInstance)) Throw(node.Xml(), LongName(xml::kInstance), zemXMLTagSeq);
  ReadInstance(node, midline);
  return midline;
}

CElement* CXmlKopReader::ReadContact(const Node& node) {
  // A missing attribute compares unequal to the word for yes, so a contact without it is not
  // negated. The power rail attribute below works the same way.
  const bool negated = Attr(node, xml::kIsNegated) == W(xml::kYes);
  CElement* contact =
      Create(negated ? zemKOPNegContactElement : zemKOPContactElement, zemKOPContactElement, node);
  lastContactFromRail_ = Attr(node, xml::kIsFromPowerRail) == W(xml::kYes);
  ReadCommon(node, contact);
  auto* simple = static_cast<CSimpleObject*>(contact);
  if (COperand* op = simple->InstanceOperand()) ReadOperand(node, op);
  return contact;
}

CElement* CXmlKopReader::ReadBoxContact(const Node& node) {
  const std::string name = Attr(node, xml::kName).value_or("");
  if (name.empty()) Throw(node.Xml(), "", zemXMLUnknownObject);
  // POS and NEG are edge elements and any other name is looked up among the comparisons. The class
  // chosen here also decides which object Create makes.
  const LONG elementClass = name == "POS" || name == "NEG" ? zemKOPEdgeElementPos : zemKOPCompareElement;
  CElement* e = Create(FindType(name, elementClass), elementClass, node);
  ReadCommon(node, e);
  const Node lineIn = Child(node, xml::kLineIn);
  // The line-in has to exist but its content is not read: the logic in front of this element is
  // its left neighbour in the enclosing AND and is linked by AppendAnd.
  if (!lineIn) Throw(node.Xml(), LongName(xml::kLineIn), zemXMLTagSeq);
  if (checking_) CheckParamCount(node, 1, e, zemMetaLineIn, xml::kLineIn);
  if (!Child(node, xml::kLineOut)) Throw(node.Xml(), LongName(xml::kLineOut), zemXMLTagSeq);
  ReadInstance(node, e);
  ReadInParam(0, node, e);
  ReadInParam(1, node, e);
  return e;
}

CElement* CXmlKopReader::ReadNot(const Node& node, int depth) {
  CElement* negation = Create(zemKOPNegationElement, zemKOPNegationElement, node);
  const std::vector<Node> kids = Kids(node);
  CElement* content = nullptr;
  // The content is built first and the negation is then hung behind its right end. The negation is
  // returned, so whatever comes next attaches behind it.
  if (!kids.empty() && !ReadElement(kids.front(), depth + 1, &content))
    Throw(node.Xml(), kids.front().Name(), zemXMLTagSeq);
  AttachNegated(negation, content);
  ReadCommon(node, negation);
  return negation;
}

CElement* CXmlKopReader::ReadAnd(const Node& node, int depth) {
  const std::vector<Node> kids = Kids(node);
  if (kids.empty()) Throw(node.Xml(), "", zemXMLTagSeq);
  CElement* acc = nullptr;
  for (size_t i = 0; i < kids.size(); ++i) {
    if (Is(kids[i], xml::kOpenBranch)) {
      // An open branch ends its row, so nothing may follow it in the AND.
      if (i + 1 != kids.size()) Throw(node.Xml(), LongName(xml::kOpenBranch), zemXMLTagSeq);
      acc = OpenBranchAnd(acc);
      continue;
    }
    CElement* e = nullptr;
    if (!ReadElement(kids[i], depth + 1, &e)) Throw(node.Xml(), kids[i].Name(), zemXMLTagSeq);
    // The result is the piece added last. For contacts A, B and C it is A, then B, then C, while
    // the links make the row A-B-C.
    acc = AppendAnd(acc, e);
  }
  return acc;
}

CElement* CXmlKopReader::ReadOr(const Node& node, int depth) {
  const std::vector<Node> kids = Kids(node);
  CElement* acc = nullptr;
  int rows = 0;
  for (size_t i = 0; i < kids.size(); ++i) {
    if (Is(kids[i], xml::kOpenBranch)) {
      if (i == 0) Throw(node.Xml(), LongName(xml::kOpenBranch), zemXMLTagSeq);
      // The flag is true for the second row alone: `rows` is 0 for the first row and 1 for the
      // second. That is when the first row gets its own open and close elements; later rows find
      // both columns in place.
      acc = OpenBranchOr(acc, rows++ == 1);
      continue;
    }
    CElement* e = nullptr;
    if (!ReadElement(kids[i], depth + 1, &e)) Throw(node.Xml(), kids[i].Name(), zemXMLTagSeq);
    acc = AppendOr(acc, e, rows++ == 1);
  }
  if (!acc) Throw(node.Xml(), "", zemXMLLangNotSupported);
  // Also done for an OR of one row, which has no open and close elements; what is recorded then is
  // the end of that row.
  CloseOr(acc);
  return acc;
}

bool CXmlKopReader::ReadLineIn(const Node& node, CElement* e, int depth, LineIn role) {
  const std::vector<Node> kids = Kids(node);
  Node lineIn;
  if (!kids.empty()) {
    const Node first = kids.front();
    if (checking_ && Is(first, xml::kVirtualLineIn)) return false;
    // With the checks on, the first child has to be a line-in. With them off it is taken as the
    // line-in whatever its tag.
    if (checking_ && !Is(first, xml::kLineIn)) Throw(node.Xml(), first.Name(), zemXMLTagSeq);
    lineIn = first;
    const std::vector<Node> inner = Kids(first);
    CElement* input = nullptr;
    if (!inner.empty()) {
      // Just the first element in the line-in is read. Whether a branch point or a branch value
      // may stand here depends on the role; in any other case ReadElement refuses them.
      const Node& in = inner.front();
      if (role == LineIn::kCoil && Is(in, xml::kBranchPoint))
        input = ReadBranchPoint(in, depth + 1);
      else if (role == LineIn::kBranchCoil && Is(in, xml::kBranchValue))
        input = CreateBranchValue(nullptr);  // BPRef is not read
      else if (!ReadElement(in, depth + 1, &input))
        Throw(node.Xml(), in.Name(), zemXMLTagSeq);
    }
    // The UID and HostData of a LAD power-flow input are not kept.
    ConnectLineIn(e, input);
  }
  if (checking_) {
    // Runs after linking, which is harmless for a failure because the whole read is then undone.
    // If there is no line-in the name check returns at once and the count check, given 0, decides.
    CheckParamName(node, lineIn, 0, e, zemMetaLineIn);
    CheckParamCount(node, lineIn ? 1 : 0, e, zemMetaLineIn, xml::kLineIn);
  }
  return static_cast<bool>(lineIn);
}

// The logic of the branch input feeds every coil of the branch output; the
// result is the value of the branch point, which the enclosing coil takes.
// BPId is not read.
CElement* CXmlKopReader::ReadBranchPoint(const Node& node, int depth) {
  // Called from ReadLineIn and not through ReadElement, so the depth has to be tested here as
  // well.
  if (depth > kMaxXmlReadDepth) Throw("elements nested too deeply", "", zemXMLSyntax);
  const std::vector<Node> kids = Kids(node);
  // The two children are taken by position: first the branch input, then the branch output. An
  // empty input is allowed, an output without coils is not.
  if (kids.size() != 2) Throw(node.Xml(), "", zemXMLTagSeq);
  const std::vector<Node> logic = Kids(kids[0]);
  CElement* input = nullptr;
  if (!logic.empty() && !ReadElement(logic.front(), depth + 1, &input)) Throw(node.Xml(), "", zemXMLTagSeq);
  const std::vector<Node> coils = Kids(kids[1]);
  if (coils.empty()) Throw(node.Xml(), "", zemXMLTagSeq);
  CElement* value = input;
  CElement* first = nullptr;
  for (const Node& coil : coils) {
    if (!Is(coil, xml::kAssign)) Throw(node.Xml(), "", zemXMLTagSeq);
    // With input A and two coils, the first call puts open element O behind A. The second call
    // returns the element below O, which AttachBranchTarget hung there with the first coil. The
    // loop therefore has to attach each coil before it asks for the next value.
    value = CreateBranchValue(value);
    if (!first) first = value;
    AttachBranchTarget(ReadAssign(coil, depth + 1, LineIn::kBranchCoil), value);
  }
  // The enclosing coil belongs in the top row, so it gets the value made for the first coil and
  // not the last one.
  return first;
}

void CXmlKopReader::ReadOperand(const Node& owner, COperand* op) {
  const Node node = Child(owner, xml::kOperand);
  if (!node) Throw(owner.Xml(), LongName(xml::kOperand), zemXMLTagSeq);
  // A missing name, symbol or read-only attribute leaves the operand as it is, whereas a missing
  // comment sets an empty one.
  if (auto name = Attr(node, xml::kName)) op->SetText(*name, false);
  op->SetComments(Attr(node, xml::kComment).value_or(""), Attr(node, xml::kSComment).value_or(""));
  if (auto symbol = Attr(node, xml::kSName)) op->SetSymbol(*symbol);
  if (auto readOnly = Attr(node, xml::kIsReadOnly)) op->SetEditable(*readOnly != W(xml::kYes));
  ReadCommon(node, op);
}

void CXmlKopReader::ReadInstance(const Node& node, CElement* e) {
  const Node instance = Child(node, xml::kInstance);
  // Without the checks a missing instance is accepted and the operand stays as created. With them
  // the count of 0 or 1 must match the description.
  if (instance) {
    if (COperand* op = static_cast<CSimpleObject*>(e)->InstanceOperand()) ReadOperand(instance, op);
  }
  if (checking_) {
    CheckParamCount(node, instance ? 1 : 0, e, zemMetaInstance, xml::kInstance);
    if (instance) CheckParamType(node, instance, 0, e, zemMetaInstance);
  }
}

void CXmlKopReader::ReadInParam(size_t index, const Node& node, CElement* e) {
  const std::vector<Node> params = ChildrenNamed(node, xml::kInParam);
  // An element with one parameter passes index 1 through here without effect, so callers may ask
  // for both.
  if (index >= params.size()) return;
  auto* simple = static_cast<CSimpleObject*>(e);
  // The parameter's UID and HostData belong to its pin.
  if (CKopConnect* pin = index == 0 ? simple->Connect1() : simple->Connect2()) ReadCommon(params[index], pin);
  if (COperand* op = index == 0 ? simple->Operand1() : simple->Operand2()) ReadOperand(params[index], op);
  if (checking_) {
    CheckParamCount(node, static_cast<LONG>(params.size()), e, zemMetaInParam, xml::kInParam);
    CheckParamType(node, params[index], index, e, zemMetaInParam);
    CheckParamName(node, params[index], index, e, zemMetaInParam);
  }
}

// ---- boxes ----------------------------------------------------------------------------

std::string CXmlKopReader::MnemonicName(const ParamDescEntry& p) const { return KopParamName(condition_, p); }

ComPtr<COperand> CXmlKopReader::NewOperand() {
  ComPtr<COperand> op = COperand::Create(condition_);
  if (!op) throw std::bad_alloc();
  // Its id comes from the text.
  condition_->UnregisterElement(op->Id(), op->Face());
  op->StoreId(0);
  return op;
}

ComPtr<CKopConnect> CXmlKopReader::NewPin() {
  ComPtr<CKopConnect> pin;
  if (FAILED(tk::com::CreateComObject(&pin))) throw std::bad_alloc();
  pin->SetCondition(condition_);
  AddPending(pin.Get());  // made by the factory: a provisional id unless the text has one
  return pin;
}

void CXmlKopReader::RemoveCreated(CElement* e) {
  auto it = std::find_if(created_.begin(), created_.end(),
                         [e](const ComPtr<IUnknown>& u) { return u.Get() == e->Unknown(); });
  ComPtr<IUnknown> hold;
  if (it != created_.end()) {
    // The list may hold the last reference, and the element is still used below. This copy keeps
    // it alive until the function ends.
    hold = *it;
    created_.erase(it);
  }
  // The plain pointers must go as well: Read would give the removed element an id and GetRoot
  // would walk from it.
  registered_.erase(e);
  pending_.erase(std::remove(pending_.begin(), pending_.end(), e), pending_.end());
  // A one-row OR is its row alone: its end may be the contact that leaves.
  parallelEnds_.erase(std::remove(parallelEnds_.begin(), parallelEnds_.end(), e), parallelEnds_.end());
  condition_->UnregisterElement(e->Id(), e->Face());
  e->SetDeleted(true);
}

CKopBox* CXmlKopReader::CreateBox(LONG type, const Node& node, const ObjectDescEntry* own) {
  ComPtr<CKopBox> box;
  if (FAILED(tk::com::CreateComObject(&box))) throw std::bad_alloc();
  box->SetCondition(condition_);
  box->SetElementId(type);
  // The own description has to be set before Description() is asked for below, since that is the
  // test of whether the type is known.
  if (own) {
    box->dynamic = true;
    box->SetOwnDescription(*own);
  }
  created_.push_back(box->GetUnknown());
  if (!box->Description()) Throw(node.Xml(), "", zemXMLUnknownObject);
  return box.Get();
}

CElement* CXmlKopReader::ReadBox(const Node& node, int depth) {
  auto& catalog = CObjectTypeCatalog::Get();
  catalog.EnsureLoaded();
  const std::string name = Attr(node, xml::kName).value_or("");
  LONG type = 0;
  // The flip-flops come in two forms, told apart by their power-flow input.
  if (name == "SR" || name == "RS") {
    const Node lineIn = Child(node, xml::kLineIn);
    const std::string lineInName = lineIn ? Attr(lineIn, xml::kName).value_or("") : std::string();
    if (!lineInName.empty()) {
      // SR with line-in "S" and RS with line-in "R" are the plain types, for example
      // "zemFunctionElementSR"; any other name selects "zemFunctionElementSR_IEC". A line-in
      // without a name leaves the choice to FindType.
      const bool plain = lineInName == (name == "SR" ? "S" : "R");
      type = catalog.GetElementIdOfElemIdName("zemFunctionElement" + name + (plain ? "" : "_IEC"));
    }
  }
  if (type == 0) type = FindType(name, zemFunctionElement);
  if (type == 0) type = zemFunctionElement;  // the generic box keeps the name as its text
  std::optional<ObjectDescEntry> own;
  // Kept because ResolveXmlBoxType may replace the type; the test for an unnamed box below needs
  // the value before and after.
  const LONG named = type;
  // The resolver throws an exception type of its own. It is turned into a ReadingError because
  // ReadKopXml catches that one, rolls back and reports the problem.
  try {
    type = ResolveXmlBoxType(node, short_, type, &own);
  } catch (const CXMLReadingException& e) {
    Throw(e.text, e.context.value_or(""), e.detail);
  }
  // A box not named yet ("??") whose description written with it holds no
  // parameters but its power flow is the generic box the text parser makes
  // of it: its type may still be chosen or typed.
  const bool unnamed = type == 0 && named == zemFunctionElement && name == "??" && own &&
                       std::all_of(own->params.begin(), own->params.end(), [](const ParamDescEntry& p) {
                         return p.specifier == zemMetaLineIn || p.specifier == zemMetaLineOut ||
                                p.specifier == zemMetaIdentifier;
                       });
  if (unnamed) {
    type = zemFunctionElement;
    own.reset();
  }
  CKopBox* box = CreateBox(type, node, own ? &*own : nullptr);
  // CreateBox sets this flag just for a box with its own description, which was dropped here, so
  // it is set by hand.
  if (unnamed) box->dynamic = true;

  ComPtr<COperand> op = NewOperand();
  box->SetOperator(op.Get(), true, false);
  if (type == zemFunctionElement) {
    op->SetText(name, false);
    op->SetValid(false);
  }
  op->SetComments(Attr(node, xml::kComment).value_or(""), Attr(node, xml::kSComment).value_or(""));
  if (auto symbol = Attr(node, xml::kSName)) op->SetSymbol(*symbol);
  // The operator has no tag in the text; the UID of the node goes to the box itself in the next
  // line.
  AddPending(op.Get());
  ReadCommon(node, box);

  // The generic box and a dynamic one are not checked against a description.
  const bool checking = checking_;
  // The helpers look at the member, so it is switched off for the rest of this box, including the
  // logic nested in its inputs, and restored at the end. If an exception skips the restoring, the
  // read is over anyway.
  if (type == zemFunctionElement || box->dynamic) checking_ = false;
  const std::vector<Node> kids = Kids(node);
  if (kids.empty() || !Is(kids.front(), xml::kLineIn))
    Throw(node.Xml(), LongName(xml::kLineIn), zemXMLTagSeq);
  ReadLineIn(node, box, depth);
  if (!Child(node, xml::kLineOut)) Throw(node.Xml(), LongName(xml::kLineOut), zemXMLTagSeq);
  // For the generic box no parameters are described, so those in the text are not read. Otherwise
  // the order matters: pins are appended as they are read, so the in-out pins follow the input
  // pins.
  if (type != zemFunctionElement) {
    ReadBoxInstance(node, box);
    ReadBoxInParams(node, box, depth);
    ReadBoxInOutParams(node, box);
    ReadBoxOutParams(node, box);
  }
  FinishBox(box);
  checking_ = checking;
  return box;
}

void CXmlKopReader::ReadBoxInstance(const Node& node, CKopBox* box) {
  const Node instance = Child(node, xml::kInstance);
  if (instance) {
    ComPtr<COperand> op = NewOperand();
    box->SetInstance(op.Get(), true, false);
    ReadOperand(instance, op.Get());
  }
  if (checking_) {
    CheckParamCount(node, instance ? 1 : 0, box, zemMetaInstance, xml::kInstance);
    if (instance) CheckParamType(node, instance, 0, box, zemMetaInstance);
  }
}

void CXmlKopReader::ReadBoxInParams(const Node& node, CKopBox* box, int depth) {
  if (checking_) CheckBoxParams(zemMetaInParam, node, box);
  for (const Node& param : ChildrenNamed(node, xml::kInParam)) {
    const std::vector<Node> kids = Kids(param);
    if (kids.empty()) break;  // the inputs end at a parameter without content
    CElement* input = nullptr;
    if (!ReadElement(kids.front(), depth + 1, &input)) Throw(node.Xml(), kids.front().Name(), zemXMLTagSeq);
    // ConnectBoxInput makes the pin with a pending id; the UID and host data of the parameter are
    // then applied to it, which takes it off the list if the id is valid.
    ReadCommon(param, ConnectBoxInput(box, input));
  }
}

void CXmlKopReader::ReadBoxInOutParams(const Node& node, CKopBox* box) {
  if (checking_) CheckBoxParams(zemMetaInOutParam, node, box);
  for (const Node& param : ChildrenNamed(node, xml::kInOutParam)) {
    // An in-out parameter holds its operand directly, without a contact tag. A helper contact
    // carries it to ConnectBoxInput, which moves the operand to the pin and removes the contact
    // again.
    CElement* contact = Create(zemKOPContactElement, zemKOPContactElement, param);
    // The flag may still be set from a contact read earlier. Left that way, this contact would be
    // taken as logic instead of an operand.
    lastContactFromRail_ = false;
    if (COperand* op = static_cast<CSimpleObject*>(contact)->InstanceOperand()) ReadOperand(param, op);
    ReadCommon(param, ConnectBoxInput(box, contact));
  }
}

void CXmlKopReader::ReadBoxOutParams(const Node& node, CKopBox* box) {
  if (checking_) CheckBoxParams(zemMetaOutParam, node, box);
  LONG index = 0;
  for (const Node& param : ChildrenNamed(node, xml::kOutParam)) {
    ComPtr<COperand> op = NewOperand();
    // The index is evaluated in text order, so the first output parameter gets the formal name of
    // the first described output. The operand is on its pin before its text is read.
    ReadCommon(param, AttachOutParam(box, op.Get(), index++));
    ReadOperand(param, op.Get());
  }
}

// Has to follow the reading of the parameters, because it describes the pins that exist at this
// point.
void CXmlKopReader::FinishBox(CKopBox* box) {
  if (const ObjectDescEntry* desc = box->Description()) {
    for (const ParamDescEntry& p : desc->params) {
      if (p.specifier == zemMetaLineIn) box->SetEnName(MnemonicName(p));
      if (p.specifier == zemMetaLineOut) box->SetEnoName(MnemonicName(p));
    }
  }
  // The pins take their descriptions from the box's type.
  for (CKopConnections* pins : {box->Inputs(), box->Outputs()}) {
    for (const auto& pin : pins->Pins()) {
      pin->MarkDescribed();
      pin->RefreshParamDesc();
    }
  }
  box->MarkDescribed();
}

// ---- checks -----------------------------------------------------------------------

const ParamDescEntry* CXmlKopReader::NthParam(const CElement* e, ZemMetaParamSpecifier which,
                                              size_t ordinal) const {
  // Looks in the catalogue by element type and not at a box's own description. ReadBox switches
  // the checks off for boxes that have one.
  const ObjectDescEntry* desc = CObjectTypeCatalog::Get().FindById(e->ElementId());
  if (!desc) return nullptr;
  size_t n = 0;
  for (const ParamDescEntry& p : desc->params) {
    if (p.specifier != which) continue;
    // Counts among parameters of the same kind, from 0. With a line-in and inputs a and b
    // described, ordinal 1 of the inputs is b.
    if (n++ == ordinal) return &p;
  }
  return nullptr;
}

void CXmlKopReader::CheckParamCount(const Node& node, LONG found, const CElement* e,
                                    ZemMetaParamSpecifier which, Word tag) const {
  if (found != e->CountParams(which)) Throw(node.Xml(), LongName(tag), zemXMLTagSeq);
}

void CXmlKopReader::CheckParamName(const Node& node, const Node& param, size_t ordinal, const CElement* e,
                                   ZemMetaParamSpecifier which) const {
  // Nothing is compared if the parameter is missing or the type is not in the catalogue; a missing
  // parameter is a matter for the count check.
  if (!param || !CObjectTypeCatalog::Get().FindById(e->ElementId())) return;
  const std::string name = Attr(param, xml::kName).value_or("");
  const ParamDescEntry* p = NthParam(e, which, ordinal);
  if (!p) Throw(node.Xml(), name, zemXMLParam);
  const std::string described = p->name.value_or("");
  // A parameter may go without a name just where the description has none either. A given name may
  // match the described name or the internal one.
  if (name.empty()) {
    if (!described.empty()) Throw(node.Xml(), name, zemXMLParam);
    return;
  }
  if (name != described && name != p->intName.value_or("")) Throw(node.Xml(), name, zemXMLParam);
}

void CXmlKopReader::CheckParamType(const Node& node, const Node& param, size_t ordinal, const CElement* e,
                                   ZemMetaParamSpecifier which) const {
  // An instance may have no name, so its tag stands in for it in the message.
  const std::string name = Attr(param, xml::kName).value_or(param.Name());
  const ParamDescEntry* p = NthParam(e, which, ordinal);
  if (!p) Throw(node.Xml(), name, zemXMLParam);
  const std::string type = Attr(param, xml::kType).value_or("");
  if (type.empty()) return;
  // A type written in the text must be backed by the description: with no described data type it
  // is refused. CheckBoxParams is more lenient and accepts it in that case.
  if (!p->datatype || type != *p->datatype) Throw(node.Xml(), name, zemXMLDataType);
}

void CXmlKopReader::CheckBoxParams(ZemMetaParamSpecifier which, const Node& node, const CKopBox* box) const {
  const Word tag = which == zemMetaInParam    ? xml::kInParam
                   : which == zemMetaOutParam ? xml::kOutParam
                                              : xml::kInOutParam;
  const std::vector<Node> params = ChildrenNamed(node, tag);
  const ObjectDescEntry* desc = box->Description();
  // Walks the described and the written parameters side by side. With three described and two
  // written, `i` is 2 at the third and the error names the described one. With two described and
  // three written the loop ends at 2 and the error names the surplus one.
  size_t i = 0;
  if (desc) {
    for (const ParamDescEntry& p : desc->params) {
      if (p.specifier != which) continue;
      if (i >= params.size()) Throw(node.Xml(), MnemonicName(p), zemXMLParam);
      const std::string name = Attr(params[i], xml::kName).value_or("");
      if (!name.empty() && name != p.name.value_or("") && name != p.intName.value_or(""))
        Throw(node.Xml(), name, zemXMLParam);
      const std::string type = Attr(params[i], xml::kType).value_or("");
      if (!type.empty() && !p.datatype.value_or("").empty() && type != *p.datatype)
        Throw(node.Xml(), name, zemXMLDataType);
      ++i;
    }
  }
  // Without a description `i` is still 0, so any written parameter of this kind counts as surplus.
  if (i < params.size()) Throw(node.Xml(), Attr(params[i], xml::kName).value_or(""), zemXMLParam);
}

// ---- LAD model factory ------------------------------------------------------------

CElement* CXmlKopReader::AppendAnd(CElement* acc, CElement* e) {
  if (!acc) return e;
  // The piece to append may be handed over by its end, so its beginning is looked up. The three
  // kinds are refused because they cannot have logic in front of them in an AND.
  CElement* first = Leftmost(e);
  if (IsBase(first, zemKOPNegationElement) || IsBase(first, zemFunctionElement) ||
      IsBase(first, zemMidlineElement))
    Throw(LongName(xml::kAnd), "", zemXMLLangNotSupported);
  LinkRight(Rightmost(acc), first);
  return e;
}

CElement* CXmlKopReader::AppendOr(CElement* acc, CElement* e, bool firstAppend) {
  if (!acc) return e;
  // Every row of this parallel structure gets an open element and a close
  // element of its own (a row ending in an open branch gets no close), also
  // when the row begins or ends with a parallel structure: columns of
  // different structures are never merged.
  const auto open = [this](CElement* row) {
    // Both helpers add one element to a row and return it. The opening one goes before the row's
    // first element, the closing one after its last.
    CElement* o = NewStructural(zemKOPOpenElement);
    LinkRight(o, Leftmost(row));
    return o;
  };
  const auto close = [this](CElement* last) {
    if (IsBase(last, zemKOPOpenBranchElement)) return last;
    CElement* c = NewStructural(zemKOPCloseElement);
    LinkRight(last, c);
    return c;
  };
  CElement* accOpen = nullptr;
  CElement* accEnd = nullptr;
  CElement* result = nullptr;
  if (firstAppend) {
    // Rows A and B become O1-A-C1 and O2-B-C2, with O1 above O2 and C1 above C2, and A is
    // returned. The result is taken before the close element is added, so after two rows it stands
    // one place left of the end.
    accOpen = open(acc);
    result = Rightmost(accOpen);
    accEnd = close(result);
  } else {
    // The result so far lies in the top row, so walking left and right finds the heads of the two
    // columns. From the third row on the end of the top row is returned, C1 in the example.
    accOpen = Leftmost(acc);
    accEnd = Rightmost(accOpen);
    result = accEnd;
  }
  CElement* newOpen = open(e);
  CElement* newEnd = close(Rightmost(newOpen));
  // Linking below the lowest element of each column keeps the rows in the order of the text.
  LinkDown(Lowest(accOpen), newOpen);
  LinkDown(Lowest(accEnd), newEnd);
  return result;
}

void CXmlKopReader::CloseOr(CElement* e) {
  // The result of AppendOr may lie left of the close column, so the end of the row is looked up
  // first. An OR nested directly in a one-row OR has the same end, which is stored once.
  CElement* end = Topmost(Rightmost(e));
  if (std::find(parallelEnds_.begin(), parallelEnds_.end(), end) == parallelEnds_.end())
    parallelEnds_.push_back(end);
}

void CXmlKopReader::ConnectLineIn(CElement* e, CElement* input) {
  if (!input) return;
  CElement* point = input;
  // With an OR of two rows the input is the last element before the close element, so the new
  // element goes behind the close at the top. An open branch to the right means a branch point:
  // the new element then goes directly behind the value, in front of the open branches.
  if (input->right && !IsBase(input->right, zemKOPOpenBranchElement)) point = Topmost(Rightmost(input));
  InsertRightOf(point, e);
}

CKopConnect* CXmlKopReader::ConnectBoxInput(CKopBox* box, CElement* input) {
  // Preset to true, so logic at the inputs is allowed unless the condition says otherwise.
  VARIANT_BOOL preConnection = VARIANT_TRUE;
  condition_->get_EnableKopPreConnection(&preConnection);
  // An operand input: a plain contact that stands alone.
  const bool operandInput =
      input->ElementId() == zemKOPContactElement && !lastContactFromRail_ && !input->left && !input->right;
  if (!operandInput && preConnection == VARIANT_FALSE)
    Throw(LongName(xml::kInParam), "", zemXMLLangNotSupported);
  // Every pin stands for a parameter of the box's type, also when the text
  // is read without the checks.
  if (box->Inputs()->GetCount() >= box->CountParams(zemMetaInParam) + box->CountParams(zemMetaInOutParam))
    Throw(LongName(xml::kInParam), "", zemXMLTagSeq);
  ComPtr<CKopConnect> pin = NewPin();
  box->AppendInputPin(pin.Get(), false);
  // The operand moves from the contact to the pin, and the contact, now without use, is taken out
  // of the read.
  if (operandInput) {
    auto* contact = static_cast<CSimpleObject*>(input);
    ComPtr<COperand> op = contact->ReleaseInstance();
    pin->SetOperand(op.Get());
    RemoveCreated(contact);
    return pin.Get();
  }
  // Logic that feeds the pin: its row ends in the pin, which names the box
  // above it, and hangs in the open column in front of the box's row.
  CElement* point = input;
  if (input->right && !IsBase(input->right, zemKOPOpenBranchElement)) point = Topmost(Rightmost(input));
  // A row that ends in an open branch cannot feed a pin.
  if (point->right || IsBase(point, zemKOPOpenBranchElement))
    Throw(LongName(xml::kInParam), "", zemXMLLangNotSupported);
  LinkRight(point, pin.Get());
  pin->SetLeft(point);
  // Just this direction is set: the pin finds its box upwards, while the box reaches the pin
  // through its list of inputs.
  pin->up = box;
  // For the first logic input of a box whose row starts with contact L, an open element is put
  // before L and the input's row hangs below it. For the second input the lowest element of that
  // column is already an open one and serves as the anchor.
  CElement* low = Lowest(Leftmost(box));
  CElement* anchor = low;
  if (!IsBase(low, zemKOPOpenElement)) {
    anchor = NewStructural(zemKOPOpenElement);
    if (low->left) LinkRight(low->left, anchor);
    LinkRight(anchor, low);
  }
  CElement* rowOpen = Leftmost(point);
  // A row starting with an OR already begins with an open element, which is used as it is.
  if (!IsBase(rowOpen, zemKOPOpenElement)) {
    CElement* first = rowOpen;
    rowOpen = NewStructural(zemKOPOpenElement);
    LinkRight(rowOpen, first);
  }
  LinkDown(anchor, rowOpen);
  return pin.Get();
}

CKopConnect* CXmlKopReader::AttachOutParam(CKopBox* box, COperand* op, LONG index) {
  if (box->Outputs()->GetCount() >= box->CountParams(zemMetaOutParam))
    Throw(LongName(xml::kOutParam), "", zemXMLTagSeq);
  ComPtr<CKopConnect> pin = NewPin();
  pin->SetOperand(op);
  LONG n = 0;
  if (const ObjectDescEntry* desc = box->Description()) {
    for (const ParamDescEntry& p : desc->params) {
      if (p.specifier != zemMetaOutParam) continue;
      // `n` counts the described outputs from 0, so the name set is that of the output at `index`.
      if (n++ == index) op->SetFormalName(MnemonicName(p));
    }
  }
  box->AppendOutputPin(pin.Get(), false);
  return pin.Get();
}

void CXmlKopReader::FinishTarget(CElement* target) {
  const bool editable = condition_->EditableTargetFlag();
  auto* simple = static_cast<CSimpleObject*>(target);
  // Applies the condition's flag to operands that are still editable. One the text made read-only
  // stays so even if the flag is set.
  for (COperand* op : {simple->OperatorOperand(), simple->InstanceOperand(), simple->Operand1()})
    if (op && op->Editable()) op->SetEditable(editable);
}

// The value of a branch point for the next coil: a new open element behind
// the branch input for the first coil, then the open element below the
// previous coil's value.
CElement* CXmlKopReader::CreateBranchValue(CElement* previous) {
  CElement* q = previous;
  // If the input is an OR, the element passed may stand just before its close element. Stepping
  // onto the close tells whether anything follows the OR.
  if (q && IsBase(q->right, zemKOPCloseElement)) q = q->right;
  // Something to the right means that a coil was attached already, and the open element of that
  // coil hangs below. With nothing to the right this is the first coil, or a coil's own line-in,
  // where `previous` is null and the new open element starts a row.
  if (q && q->right) return q->down;
  return AppendAnd(previous, NewStructural(zemKOPOpenElement));
}

// Hangs the coil's row (its value's open element, then the coil) below the
// branch point's value, and an open branch above the coil in the row above.
void CXmlKopReader::AttachBranchTarget(CElement* target, CElement* value) {
  if (!target || !value) return;
  // The element left of the coil is the open element its own line-in made, so the values of the
  // coils form one column.
  if (CElement* open = target->left) LinkDown(value, open);
  CElement* anchor = value;
  // A value without a left neighbour is usually that of an earlier coil. Its row ends in that
  // coil, and above the coil is its open branch in the top row. The new branch goes behind that
  // one, so two coils give the top row A-O-B1-B2 with the first coil below B1 and the second below
  // B2.
  if (!value->left) {
    CElement* end = Rightmost(value);
    anchor = end->up ? end->up : end;
  }
  CElement* branch = NewStructural(zemKOPOpenBranchElement);
  InsertRightOf(anchor, branch);
  LinkDown(branch, target);
}

CElement* CXmlKopReader::GetRoot(CElement* end) {
  for (CElement* parallelEnd : parallelEnds_) {
    CElement* only = nullptr;
    int closes = 0;
    for (CElement* x = Topmost(parallelEnd); x; x = x->down) {
      if (IsBase(x, zemKOPCloseElement)) {
        ++closes;
        only = x;
      }
    }
    // If a single row of the OR closes and the others end in open branches, there is nothing to
    // join, so the close becomes an open branch too. Its links stay as they are. An OR of one row
    // ending in a contact counts 0 and is left alone.
    if (closes == 1) only->SetElementId(zemKOPOpenBranchElement);
  }
  // Placed last, in front of everything: made earlier, it would be the leftmost element to which
  // the other steps attach.
  CElement* start = NewStructural(zemKOPStartElement);
  LinkRight(start, Leftmost(end));
  return start;
}

}  // namespace

HRESULT ReadKopXml(CCondition* condition, const std::string& text, const CStringOptions& options,
                   bool checking, XmlReadResult* out, XmlReadProblem* problem) {
  // Tested before the outputs are reset, so they are not written through a null pointer.
  if (!condition || !out || !problem) return E_INVALIDARG;
  *out = XmlReadResult();
  *problem = XmlReadProblem();
  // Declared outside the try block so that the handlers can still call Rollback on it.
  CXmlKopReader reader(condition, options, checking);
  try {
    tk::xml::Document doc;
    reader.Load(doc, text);
    reader.PreScan(doc);
    // False means that the frame of the document does not fit, such as a missing network. The
    // caller then gets E_FAIL with an empty problem.
    if (!reader.Read(doc, out)) {
      reader.Rollback();
      *out = XmlReadResult();
      return E_FAIL;
    }
  } catch (const ReadingError& e) {
    // The result is reset as well, because Read may already have stored the comment or the start
    // before it failed.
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
  // Without this move the reader would drop its references on return, and the start element would
  // point into a network nobody holds.
  out->elements = reader.TakeElements();
  return S_OK;
}

}  // namespace zem
