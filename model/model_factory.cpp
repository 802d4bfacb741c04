#include "model/model_factory.h"

#include <cctype>
#include <cstdio>

#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/operand_iterator.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/transition.h"
#include "online/front/compiler_front.h"
#include "online/front/message_numbers.h"

using tk::xml::Node;

namespace {

constexpr int kNumberLimit = 99999;
constexpr size_t kNameLength = 24;
constexpr int kMaxNumberTries = 999;
constexpr int kMaxNameSuffix = 10000;

Node FirstChildNamed(const Node& element, const char* name) {
  for (Node c = element.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && c.Name() == name) return c;
  return {};
}

// How many direct children have the name; the first of them in `first`.
int CountChildren(const Node& element, const char* name, Node* first = nullptr) {
  int count = 0;
  for (Node c = element.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && c.Name() == name) {
      if (count++ == 0 && first) *first = c;
    }
  return count;
}

Node FirstElementChild(const Node& element) {
  for (Node c = element.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement()) return c;
  return {};
}

// An attribute counts only when its value is not empty.
bool Attribute(const Node& element, const char* name, std::string& value) {
  std::optional<std::string> v = element.GetAttribute(name);
  if (!v || v->empty()) return false;
  value = *v;
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Upper(text.substr(0, prefix.size())) == Upper(prefix);
}

int32_t Define(CCompiler& c, bool step, int number, const std::string& name) {
  return step ? c.DefineStep(number, name) : c.DefineTransition(number, name);
}

int32_t Undefine(CCompiler& c, bool step, int number, const std::string& name) {
  return step ? c.UndefineStep(number, name) : c.UndefineTransition(number, name);
}

void UndefineSymbol(CModelDoc* doc, CNode* node) {
  CCompiler* c = doc ? doc->GetCompiler() : nullptr;
  if (c && (node->IsStep() || node->IsTransition()))
    Undefine(*c, node->IsStep(), node->GetNumber(), node->GetName());
}

CSyntaxNodeName& NameString(CNode* node) {
  if (node->IsStep()) return static_cast<CStep*>(node)->GetNameString();
  return static_cast<CTransition*>(node)->GetNameString();
}

}  // namespace

int ChartXmlNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    if (value <= kNumberLimit) value = value * 10 + (text[i] - '0');
  if (value > kNumberLimit) value = kNumberLimit;
  return static_cast<int>(negative ? -value : value);
}

// ---- the name table ------------------------------------------------------------------------

void CTqNameTable::Register(CLObject* object) {
  if (object && m_members.insert(object).second) m_objects.push_back(object);
}

int CTqNameTable::Unregister(CLObject* object) {
  if (!m_members.erase(object)) return 0;
  for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
    if (*it == object) {
      m_objects.erase(it);
      break;
    }
  return 1;
}

void CTqNameTable::RenameNumberReferences(const std::string& prefix, int oldNumber, int newNumber) {
  char oldText[32], newText[32];
  std::snprintf(oldText, sizeof oldText, "%s%03d", prefix.c_str(), oldNumber);
  std::snprintf(newText, sizeof newText, "%s%03d", prefix.c_str(), newNumber);
  RenameReferences(oldText, newText);
}

void CTqNameTable::RenameReferences(const std::string& oldName, const std::string& newName) {
  if (oldName.empty()) return;
  // Condition operands: the prefix is replaced, the rest keeps its case.
  CZemOperandIterator conditions(m_objects);
  for (conditions.First(); !conditions.IsDone(); conditions.Next()) {
    COperandWrapper* operand = conditions.Current();
    const std::string& text = operand->GetText();
    if (!StartsWithNoCase(text, oldName)) continue;
    if (text.size() != oldName.size() && text[oldName.size()] != '.') continue;
    const std::string renamed = newName + text.substr(oldName.size());
    CKop* kop = conditions.GetCondition();
    if (kop) kop->SetUndoRecording(0);
    operand->Assign(renamed);
    if (kop) kop->SetUndoRecording(1);
  }
  // Action and call operands: every occurrence at the start or after a
  // blank; the operand becomes upper case apart from the inserted name.
  const std::string oldUpper = Upper(oldName);
  CItemOperandIterator items(m_objects);
  for (items.First(); !items.IsDone(); items.Next()) {
    CSyntaxOpd* operand = items.Current();
    std::string text = Upper(operand->GetText());
    bool replaced = false;
    size_t at = 0;
    while ((at = text.find(oldUpper, at)) != std::string::npos) {
      const bool start = at == 0 || text[at - 1] == ' ';
      const size_t after = at + oldUpper.size();
      const bool fits = text.size() == oldUpper.size() || (after < text.size() && text[after] == '.');
      if (start && fits) {
        text.replace(at, oldUpper.size(), newName);
        at += newName.size();
        replaced = true;
      } else {
        ++at;
      }
    }
    if (replaced) operand->SetText(text);
  }
}

BOOL CTqNameTable::MakeNamesUnique() {
  std::vector<CNode*> live, deleted;
  for (CLObject* o : m_objects) {
    if (o->GetType() != kTypeStep && o->GetType() != kTypeTransition) continue;
    (o->IsDeleted() ? deleted : live).push_back(static_cast<CNode*>(o));
  }
  if (!ProcessGroup(live)) return FALSE;
  if (ProcessGroup(deleted)) return TRUE;
  // The first group is registered already; a failed paste keeps none of it.
  for (CNode* node : live) UndefineSymbol(m_doc, node);
  return FALSE;
}

BOOL CTqNameTable::ProcessGroup(const std::vector<CNode*>& group) {
  CBulkBuild bulk;
  std::vector<CNode*> processed;
  for (CNode* node : group) {
    const std::string builtName = node->GetName();
    const int builtNumber = node->GetNumber();
    processed.push_back(node);
    std::string name = builtName;
    int number = builtNumber;
    int flags = 1;
    if (!MakeUnique(name, number, flags, node)) {
      for (CNode* done : processed) UndefineSymbol(m_doc, done);
      return FALSE;
    }
    const bool step = node->IsStep();
    if (flags & 4) {
      RenameNumberReferences(step ? "S" : "T", builtNumber, number);
      if (step)
        static_cast<CStep*>(node)->SetNumber(number, FALSE);
      else
        static_cast<CTransition*>(node)->SetNumber(number, FALSE);
    }
    if ((flags & 2) && name != builtName) RenameReferences(builtName, name);
    if (flags & 6) {
      if (step)
        static_cast<CStep*>(node)->SetName(name);
      else
        static_cast<CTransition*>(node)->SetName(name);
    }
    node->SetAttached(TRUE);
  }
  return TRUE;
}

BOOL CTqNameTable::MakeUnique(std::string& name, int& number, int& flags, CNode* node) {
  CSyntaxNodeName& string = NameString(node);
  if (string.IsNameValid() && string.IsNumberValid()) return TRUE;
  CCompiler* compiler = m_doc ? m_doc->GetCompiler() : nullptr;
  CBlock* block = m_doc ? m_doc->GetBlock() : nullptr;
  if (!compiler || !block) return FALSE;
  const bool step = node->IsStep();
  CIfcUpdateSuspend suspend(compiler->GetInterfaceUpdater());

  int32_t r = Define(*compiler, step, number, name);
  const bool atOnce = r == 0;
  bool invalidSeen = false;
  while (r != 0) {
    if (r == kMsgNumberUsed) {
      flags |= 4;
      number = block->GetFreeNumber(step ? 0 : 1);
      r = Define(*compiler, step, number, name);
      for (int tries = 0; r == kMsgNumberUsed; ++tries) {
        if (tries >= kMaxNumberTries) return FALSE;
        number = number >= 999 ? 1 : number + 1;
        r = Define(*compiler, step, number, name);
      }
    } else if (r == kMsgNameUsed) {
      flags |= 2;
      std::string base = name;
      long counter = 0;
      const size_t underscore = name.rfind('_');
      if (underscore != std::string::npos) {
        const std::string tail = name.substr(underscore + 1);
        bool digits = !tail.empty();
        for (char c : tail) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) {
          base = name.substr(0, underscore);
          counter = ChartXmlNumber(tail);
        }
      }
      while (r == kMsgNameUsed) {
        if (++counter > kMaxNameSuffix) {
          r = kMsgNameInvalid;
          break;
        }
        const std::string suffix = "_" + std::to_string(counter);
        const size_t room = kNameLength - suffix.size();
        name =
            (static_cast<size_t>(CountChars(base)) + suffix.size() > kNameLength ? TruncateChars(base, room)
                                                                                 : base) +
            suffix;
        r = Define(*compiler, step, number, name);
      }
    } else if (r == kMsgNameInvalid && !invalidSeen) {
      invalidSeen = true;
      name = "xxx1";
      r = Define(*compiler, step, number, name);
      flags |= 2;
    } else {
      return FALSE;
    }
  }
  if (atOnce) flags |= string.IsNumberValid() ? 2 : 4;
  // The setters of the caller register the final values.
  if (flags != 1) Undefine(*compiler, step, number, name);
  return TRUE;
}

// ---- the factory -----------------------------------------------------------------------------

CModelFactory::CModelFactory() = default;

CModelFactory::CModelFactory(CTqNameTable* names, CModelDoc* doc) : m_names(names), m_doc(doc) {}

CModelFactory::~CModelFactory() = default;

BOOL CModelFactory::LoadXml(const std::string& text, int actionMode) {
  m_actionMode = actionMode;
  m_loadMessage.clear();
  m_dom = std::make_unique<tk::xml::Document>();
  if (m_dom->LoadXml(std::string_view(text))) return TRUE;
  const tk::xml::ParseError& e = m_dom->GetParseError();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Error 0x%.8X in XML document: ", static_cast<unsigned>(e.code));
  m_loadMessage = buffer + e.reason;
  std::snprintf(buffer, sizeof buffer, "\n\tPosition: line %ld, line-pos %ld", e.line, e.linePos);
  m_loadMessage += buffer;
  if (m_doc)
    m_doc->ShowMessageBox(m_loadMessage);
  else
    std::fprintf(stderr, "%s\n", m_loadMessage.c_str());
  return FALSE;
}

int CModelFactory::CountSteps() const {
  Node root = m_dom ? m_dom->DocumentElement() : Node();
  return root ? static_cast<int>(root.GetElementsByTagName("STEP").Length()) : 0;
}

int CModelFactory::CountTransitions() const {
  Node root = m_dom ? m_dom->DocumentElement() : Node();
  return root ? static_cast<int>(root.GetElementsByTagName("TRANS").Length()) : 0;
}

std::string CModelFactory::OperandText(const Node& element) const {
  const bool symbolic = m_doc && m_doc->IsContainerMarked();
  Node child = symbolic ? element.FirstChild() : element.LastChild();
  return child ? child.DirectText() : std::string();
}

void CModelFactory::Register(CLObject* object) {
  if (m_names) m_names->Register(object);
}

BOOL CModelFactory::Build(std::vector<CLObject*>& created, std::vector<std::unique_ptr<CLObject>>& owned) {
  Node root = m_dom ? m_dom->DocumentElement() : Node();
  if (!root || !m_doc || !m_doc->GetBlock()) return FALSE;
  std::string type;
  Attribute(root, "Type", type);
  if (type == "Structure" || type == "Step" || type == "Transition")
    BuildStructure(root, created);
  else if (type == "Action" || type == "Call" || type == "OneZem" || type == "MoreZem" ||
           type == "ZemAndCall")
    BuildLoose(root, created, owned);
  return TRUE;
}

void CModelFactory::BuildStructure(const Node& root, std::vector<CLObject*>& created) {
  std::vector<CTransLinkRecord> records;
  std::vector<std::unique_ptr<CBranchStore>> simEnds, altEnds, altBegins, simBegins;
  auto store = [](std::vector<std::unique_ptr<CBranchStore>>& list, std::unique_ptr<CBranchStore> s,
                  const Node& element, const char* entry) {
    for (Node c = element.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement() && c.Name() == entry) s->AddNumber(ChartXmlNumber(c.DirectText()));
    list.push_back(std::move(s));
  };
  for (Node child = root.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    const std::string name = child.Name();
    if (name == "STEP") {
      if (CStep* step = ReadStep(child)) {
        created.push_back(step);
        Register(step);
      }
    } else if (name == "TRANS") {
      CTransLinkRecord record;
      if (CTransition* trans = ReadTransition(child, created, record)) {
        created.push_back(trans);
        Register(trans);
        records.push_back(std::move(record));
      }
    } else if (name == "SIM_BRANCH_END") {
      store(simEnds, std::make_unique<CSimBranchEndStore>(), child, "FROM");
    } else if (name == "ALT_BRANCH_END") {
      store(altEnds, std::make_unique<CAltBranchEndStore>(), child, "FROM");
    } else if (name == "ALT_BRANCH_BEGIN") {
      store(altBegins, std::make_unique<CAltBranchBeginStore>(), child, "TO");
    } else if (name == "SIM_BRANCH_BEGIN") {
      store(simBegins, std::make_unique<CSimBranchBeginStore>(), child, "TO");
    }
  }
  for (CTransLinkRecord& r : records) {
    r.LinkAbove(m_names, created);
    r.LinkBelow(m_names, created);
  }
  for (CTransLinkRecord& r : records) r.LinkJump(m_names, created);
  for (auto* list : {&simEnds, &altEnds, &altBegins, &simBegins})
    for (auto& s : *list) s->Build(m_names, created);
}

CStep* CModelFactory::ReadStep(const Node& element) {
  Node nameNode, numberNode;
  if (CountChildren(element, "NAME", &nameNode) != 1 || CountChildren(element, "NUMBER", &numberNode) != 1)
    return nullptr;
  CBlock* block = m_doc->GetBlock();
  CStep* step =
      block->Create<CStep>(m_doc, nullptr, nullptr, ChartXmlNumber(numberNode.DirectText()), TRUE, FALSE);
  step->SetNameUnchecked(nameNode.DirectText());
  std::string value;
  if (Attribute(element, "Deleted", value)) step->SetDeleted(value == "TRUE");
  if (Attribute(element, "Initial", value)) step->m_initial = value == "TRUE";
  Node comment;
  if (CountChildren(element, "COMMENT", &comment) == 1) step->SetComment(comment.DirectText());
  if (Node n = FirstChildNamed(element, "INTERLOCK")) {
    step->GetInterlock()->StripConditionHeader(OperandText(n));
    Register(step->GetInterlock());
  }
  if (Node n = FirstChildNamed(element, "SUPERVISION")) {
    step->GetSupervision()->StripConditionHeader(OperandText(n));
    Register(step->GetSupervision());
  }
  for (const Node& a : element.GetElementsByTagName("ACTION")) {
    std::unique_ptr<CActItem> action = ReadAction(a);
    if (!action) continue;
    CActItem* item = step->GetActList()->InsertItem(std::move(action), -1);
    Register(item);
  }
  return step;
}

CTransition* CModelFactory::ReadTransition(const Node& element, std::vector<CLObject*>& created,
                                           CTransLinkRecord& record) {
  Node nameNode, numberNode;
  if (CountChildren(element, "NAME", &nameNode) != 1 || CountChildren(element, "NUMBER", &numberNode) != 1)
    return nullptr;
  CBlock* block = m_doc->GetBlock();
  CTransition* trans = block->Create<CTransition>(m_doc, nullptr, nullptr,
                                                  ChartXmlNumber(numberNode.DirectText()), TRUE, FALSE);
  trans->SetNameUnchecked(nameNode.DirectText());
  std::string value;
  if (Attribute(element, "Deleted", value)) trans->SetDeleted(value == "TRUE");
  if (Node n = FirstChildNamed(element, "CONDITION")) {
    trans->GetCondition()->StripConditionHeader(OperandText(n));
    Register(trans->GetCondition());
  }
  record.trans = trans;
  for (Node c = element.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && c.Name() == "FROM") record.from.push_back(ChartXmlNumber(c.DirectText()));
  for (const Node& to : element.GetElementsByTagName("TO")) {
    value.clear();
    Attribute(to, "Node", value);
    if (value == "END") {
      if (CNode* end = trans->AppendChainEnd()) {
        created.push_back(end);
        Register(end);
      }
      break;
    }
    if (value == "JUMP") {
      record.jumpTarget = ChartXmlNumber(to.DirectText());
      break;
    }
    record.to.push_back(ChartXmlNumber(to.DirectText()));
  }
  return trans;
}

namespace {

// The PARAM children of a CALL (every child after the first, CALLEE) give
// their actuals to the parameters of the same formal name.
template <class Target>
void ReadParams(const Node& call, Target& target, const CModelFactory& factory) {
  Node first = call.FirstChild();
  for (Node p = first ? first.NextSibling() : Node(); p; p = p.NextSibling()) {
    if (!p.IsElement()) continue;
    Node formalNode;
    const std::string formal =
        CountChildren(p, "FORMAL", &formalNode) == 1 ? formalNode.DirectText() : std::string();
    Node actualNode = FirstChildNamed(p, "ACTUAL");
    const std::string actual = actualNode ? factory.OperandText(actualNode) : std::string();
    target.FindParam(formal, actual);
  }
}

}  // namespace

std::unique_ptr<CActItem> CModelFactory::ReadAction(const Node& element) {
  Node op = FirstChildNamed(element, "OP");
  if (!op) return nullptr;
  auto action = std::make_unique<CActItem>(m_doc, OperandText(op), "", "");
  Node last = element.LastChild();
  const std::string kind = last ? last.Name() : std::string();
  if (kind == "SIMPLE_ACTION") {
    if (Node n = FirstChildNamed(last, "OPD1")) action->SetOperand1(OperandText(n));
    if (Node n = FirstChildNamed(last, "OPD2")) action->SetOperand2(OperandText(n));
  } else if (kind == "CALL") {
    if (Node n = FirstChildNamed(last, "CALLEE")) action->SetCallString(OperandText(n));
    ReadParams(last, *action, *this);
  }
  return action;
}

std::unique_ptr<CLObject> CModelFactory::ReadCall(const Node& element) {
  auto call = std::make_unique<CFunctionCall>(m_doc->GetBlock());
  Node last = element.LastChild();
  if (last && last.Name() == "CALL") {
    if (Node n = FirstChildNamed(last, "CALLEE")) call->SetTextMember(OperandText(n));
    ReadParams(last, *call, *this);
  }
  return call;
}

std::unique_ptr<CKop> CModelFactory::ReadCondition(const Node& element, int mode) {
  const std::string text = OperandText(element);
  if (text.empty()) return nullptr;
  std::unique_ptr<CKop> kop;
  if (mode == 1)
    kop = std::make_unique<CKop>(m_doc);
  else if (mode == 0)
    kop = std::make_unique<CPermanentKop>(m_doc->GetBlock());
  else
    return nullptr;
  kop->SetAttached(FALSE);
  kop->SetConditionText(text);
  const std::string name = element.Name();
  kop->m_xmlRole = name == "CONDITION"   ? kKopTransition
                   : name == "INTERLOCK" ? kKopInterlock
                                         : kKopSupervision;
  kop->SetAttached(TRUE);
  return kop;
}

void CModelFactory::BuildLoose(const Node& root, std::vector<CLObject*>& created,
                               std::vector<std::unique_ptr<CLObject>>& owned) {
  for (Node child = root.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    const std::string name = child.Name();
    std::unique_ptr<CLObject> object;
    if (name == "CONDITION" || name == "INTERLOCK" || name == "SUPERVISION")
      object = ReadCondition(child, m_actionMode);
    else if (name == "ACTION" && m_actionMode == 0)
      object = ReadCall(child);
    else if (name == "ACTION" && m_actionMode == 1)
      object = ReadAction(child);
    if (!object) continue;
    created.push_back(object.get());
    Register(object.get());
    owned.push_back(std::move(object));
  }
}

int CModelFactory::SingleKind(std::string& name, int& number) const {
  Node root = m_dom ? m_dom->DocumentElement() : Node();
  Node first = root ? FirstElementChild(root) : Node();
  if (!first) return -1;
  Node n;
  if (CountChildren(first, "NAME", &n) == 1) name = n.DirectText();
  if (CountChildren(first, "NUMBER", &n) == 1) number = ChartXmlNumber(n.DirectText());
  const std::string kind = first.Name();
  return kind == "STEP" ? 0 : kind == "TRANS" ? 1 : -1;
}

int CModelFactory::BuildSingleContent(std::vector<CLObject*>& created,
                                      std::vector<std::unique_ptr<CLObject>>& owned, std::string& name,
                                      int& number) {
  const int kind = SingleKind(name, number);
  Node root = m_dom ? m_dom->DocumentElement() : Node();
  Node first = root ? FirstElementChild(root) : Node();
  m_actionMode = 1;
  if (first && m_doc && m_doc->GetBlock()) BuildLoose(first, created, owned);
  return kind;
}

int CModelFactory::PeekSingleObject(std::string& name, int& number) { return SingleKind(name, number); }
