/*
 * Turns chart XML into model objects and afterwards fits the steps and transitions it made to the
 * names and numbers already in use. LoadXml must succeed first; Build then goes by the root's
 * Type, either making steps and transitions in the document's block and linking them, or making
 * loose actions, calls and conditions that the caller owns. The objects read are registered in a
 * CTqNameTable, which the factory and the linking share. MakeNamesUnique is a separate call for
 * after Build, since linking goes by the numbers in the XML. It tries each name and number on the
 * compiler front, changes those that clash and rewrites the references in the registered objects
 * only.
 */
#include "model/model_factory.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "front/compiler_front.h"
#include "front/message_numbers.h"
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

using tk::xml::Node;

namespace {

// Both the clamp of ChartXmlNumber and its guard against overflow: digits after the limit is
// passed are read but no longer added.
constexpr int kNumberLimit = 99999;
// Counted in characters and including the "_<n>" suffix, so a long base name is cut to make room
// for the suffix.
constexpr size_t kNameLength = 24;
constexpr int kMaxNumberTries = 999;
// The last suffix tried is _10000; beyond it MakeUnique treats the name as invalid and falls back
// to a fixed one.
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

// Skips nodes that are not elements, such as text between the tags, which FirstChild alone could
// return.
Node FirstElementChild(const Node& element) {
  for (Node c = element.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement()) return c;
  return {};
}

// An attribute counts only when its value is not empty.
bool Attribute(const Node& element, const char* name, std::string& value) {
  std::optional<std::string> v = element.GetAttribute(name);
  // On false `value` is left as it was, so a caller's default or an earlier value stays in it; a
  // caller that reuses one string has to clear it first.
  if (!v || v->empty()) return false;
  value = *v;
  return true;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

int32_t Define(CCompiler& c, bool step, int number, const std::string& name) {
  return step ? c.DefineStep(number, name) : c.DefineTransition(number, name);
}

int32_t Undefine(CCompiler& c, bool step, int number, const std::string& name) {
  return step ? c.UndefineStep(number, name) : c.UndefineTransition(number, name);
}

// Takes the node's current name and number out of the compiler front. Does nothing without a
// document or a compiler front, or for a node that is neither step nor transition, so failure
// paths can call it for any node.
void UndefineSymbol(CModelDoc* doc, CNode* node) {
  CCompiler* c = doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
  if (c && (node->IsStep() || node->IsTransition()))
    Undefine(*c, node->IsStep(), node->GetNumber(), node->GetName());
}

// Precondition: the node is a step or a transition. Whatever is not a step is cast to CTransition
// without a check.
CSyntaxNodeName& NameString(CNode* node) {
  if (node->IsStep()) return static_cast<CStep*>(node)->GetNameString();
  return static_cast<CTransition*>(node)->GetNameString();
}

}  // namespace

// Reads blanks or tabs, one optional sign and then digits up to the first other character; text
// without digits gives 0. " -12a" gives -12. "1234567" stops growing at 123456, the first value
// above the limit, and is clamped to 99999, so the arithmetic cannot overflow a long.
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
  // The set finds duplicates and the vector keeps the order of registration, which the walks and
  // MakeNamesUnique follow. Both must change together. Null and repeated objects are ignored.
  if (object && m_members.insert(object).second) m_objects.push_back(object);
}

// Returns how many entries were removed, 1 or 0. An unknown object is answered from the set
// without walking the list.
int CTqNameTable::Unregister(CLObject* object) {
  if (!m_members.erase(object)) return 0;
  for (auto it = m_objects.begin(); it != m_objects.end(); ++it)
    if (*it == object) {
      m_objects.erase(it);
      break;
    }
  return 1;
}

// The number is padded to at least three digits, the form references use: prefix "S" with 7 and 12
// gives "S007" to "S012", while 1234 stays "S1234".
CTqNameTable::CRename CTqNameTable::NumberRename(const std::string& prefix, int oldNumber, int newNumber) {
  char oldText[32], newText[32];
  std::snprintf(oldText, sizeof oldText, "%s%03d", prefix.c_str(), oldNumber);
  std::snprintf(newText, sizeof newText, "%s%03d", prefix.c_str(), newNumber);
  return {oldText, newText};
}

namespace {

// Whether the old name (upper case) stands in the condition operand: at its
// start, followed by nothing or '.'.
bool InConditionOperand(const std::string& upper, const std::string& oldUpper) {
  return upper.compare(0, oldUpper.size(), oldUpper) == 0 &&
         (upper.size() == oldUpper.size() || upper[oldUpper.size()] == '.');
}

// Replaces each place of the old name (upper case) in the action or call
// operand (upper case): at the start or after a blank, followed by '.' (or
// the whole operand); false when there is none.
bool ReplaceInItemOperand(std::string& upper, const std::string& oldUpper, const std::string& newName) {
  bool replaced = false;
  size_t at = 0;
  // With old name "S007" and new name "S012", "A S007.X S0071.X" becomes "A S012.X S0071.X": the
  // first place follows a blank and is followed by '.', the second is followed by '1' and is
  // passed over.
  while ((at = upper.find(oldUpper, at)) != std::string::npos) {
    const bool start = at == 0 || upper[at - 1] == ' ';
    const size_t after = at + oldUpper.size();
    const bool fits = upper.size() == oldUpper.size() || (after < upper.size() && upper[after] == '.');
    if (start && fits) {
      upper.replace(at, oldUpper.size(), newName);
      // The search goes on behind the inserted name, so a new name that contains the old one is
      // not replaced again and the loop ends.
      at += newName.size();
      replaced = true;
    } else {
      ++at;
    }
  }
  return replaced;
}

// The renames of one walk by the upper-case form of their old names. A
// name without '.' and blank stands in an operand only where a '.' or the
// operand's end follows it, so each such place in an operand is looked up
// once instead of trying each rename; other names are tried one by one.
class CRenameIndex {
 public:
  explicit CRenameIndex(const std::vector<CTqNameTable::CRename>& renames) : m_renames(renames) {
    // m_upper gets an entry for every rename, also for one with an empty old name, so that its
    // indices stay those of the list. The empty name itself goes into neither lookup and therefore
    // never matches.
    for (size_t i = 0; i < renames.size(); ++i) {
      m_upper.push_back(Upper(renames[i].oldName));
      if (renames[i].oldName.empty()) continue;
      if (m_upper[i].find_first_of(". ") == std::string::npos)
        m_byOld[m_upper[i]].push_back(i);
      else
        m_other.push_back(i);
    }
  }
  bool IsEmpty() const { return m_byOld.empty() && m_other.empty(); }
  const std::string& OldUpper(size_t i) const { return m_upper[i]; }
  const CTqNameTable::CRename& At(size_t i) const { return m_renames[i]; }
  // Lowers `found` to the first rename from `from` on whose old name is
  // `upper`.
  void Find(std::string_view upper, size_t from, size_t& found) const {
    auto it = m_byOld.find(std::string(upper));
    if (it == m_byOld.end()) return;
    // The indices of one name were added in ascending order, so the first one not below `from` is
    // the earliest rename that still applies.
    for (size_t i : it->second)
      if (i >= from) {
        found = std::min(found, i);
        return;
      }
  }
  // The same for the names that are tried one by one.
  template <class Matches>
  void FindOther(size_t from, size_t& found, const Matches& matches) const {
    for (size_t i : m_other)
      if (i >= from && i < found && matches(m_upper[i])) found = i;
  }

 private:
  // Only a reference: the list of renames must outlive the index and must not change while the
  // index is in use.
  const std::vector<CTqNameTable::CRename>& m_renames;
  std::vector<std::string> m_upper;
  std::unordered_map<std::string, std::vector<size_t>> m_byOld;
  std::vector<size_t> m_other;
};

// A condition operand: the prefix is replaced, the rest keeps its case.
bool RenameConditionOperand(const CRenameIndex& index, std::string& text) {
  bool renamed = false;
  for (size_t from = 0;;) {
    const std::string upper = Upper(text);
    // SIZE_MAX stands for "no rename fits"; both lookups can only lower it, so the earliest
    // fitting rename wins whichever of them finds it.
    size_t found = SIZE_MAX;
    index.Find(std::string_view(upper).substr(0, upper.find('.')), from, found);
    index.FindOther(from, found, [&](const std::string& old) { return InConditionOperand(upper, old); });
    if (found == SIZE_MAX) return renamed;
    // The length of the old name can be cut from the original text because Upper changes bytes one
    // for one and keeps every position. With "s007" to "S012", "s007.Time" becomes "S012.Time".
    text = index.At(found).newName + text.substr(index.At(found).oldName.size());
    renamed = true;
    // Going on behind the rename just applied gives the same result as walking the list once in
    // order: with S001 to S005 followed by S005 to S006, "S001.X" ends as "S006.X". It also bounds
    // the loop, as each rename is applied at most once to a text.
    from = found + 1;
  }
}

// An action or call operand: the operand becomes upper case apart from the
// name inserted last.
bool RenameItemOperand(const CRenameIndex& index, std::string& text) {
  bool renamed = false;
  for (size_t from = 0;;) {
    std::string upper = Upper(text);
    size_t found = SIZE_MAX;
    index.Find(upper, from, found);
    // Tries each place where a name may start, the beginning and after every blank, with the text
    // up to the next '.'. In "M0.0 S007.X" it looks up "M0" and then "S007". A stretch that runs
    // across a blank finds nothing, because names with blanks are not in the hashed lookup.
    for (size_t at = 0; at < upper.size(); ++at) {
      if (at != 0 && upper[at - 1] != ' ') continue;
      const size_t dot = upper.find('.', at);
      if (dot != std::string::npos) index.Find(std::string_view(upper).substr(at, dot - at), from, found);
    }
    // The replacement is run on a copy only to learn whether the name occurs; the real one follows
    // once the earliest rename is known.
    index.FindOther(from, found, [&](const std::string& old) {
      std::string copy = upper;
      return ReplaceInItemOperand(copy, old, {});
    });
    if (found == SIZE_MAX) return renamed;
    ReplaceInItemOperand(upper, index.OldUpper(found), index.At(found).newName);
    text = upper;
    renamed = true;
    from = found + 1;
  }
}

}  // namespace

// Walks the conditions first and then the actions and calls of the registered objects, and writes
// an operand back only when a rename fitted it. An untouched action operand therefore keeps its
// case, though the comparison is made in upper case.
void CTqNameTable::RenameReferences(const std::vector<CRename>& renames) {
  const CRenameIndex index(renames);
  if (index.IsEmpty()) return;
  CZemOperandIterator conditions(m_objects);
  for (conditions.First(); !conditions.IsDone(); conditions.Next()) {
    COperandWrapper* operand = conditions.Current();
    std::string text = operand->GetText();
    if (!RenameConditionOperand(index, text)) continue;
    CKop* kop = conditions.GetCondition();
    // Undo recording is off just for this assignment, so the renaming leaves no undo step of its
    // own in the condition. It has to be switched on again before the next operand.
    if (kop) kop->SetUndoRecording(0);
    operand->Assign(text);
    if (kop) kop->SetUndoRecording(1);
  }
  CItemOperandIterator items(m_objects);
  for (items.First(); !items.IsDone(); items.Next()) {
    CSyntaxOpd* operand = items.Current();
    std::string text = operand->GetText();
    if (RenameItemOperand(index, text)) operand->SetText(text);
  }
}

// The nodes that are not deleted go first, so in a clash within the paste they keep their name or
// number and the deleted ones give way. Objects other than steps and transitions are skipped.
// FALSE means that no name or number of either group is left registered by this call.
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

// Fits one group to the compiler front, node by node in order. The bulk-building flag keeps the
// number setters from renaming references on their own; the renames are collected here and applied
// once, limited to the objects of this table.
BOOL CTqNameTable::ProcessGroup(const std::vector<CNode*>& group) {
  CBulkBuild bulk;
  std::vector<CNode*> processed;
  // The references are renamed in one walk at the end: nothing on the way
  // reads them.
  std::vector<CRename> renames;
  for (CNode* node : group) {
    const std::string builtName = node->GetName();
    const int builtNumber = node->GetNumber();
    // Recorded before the attempt, so that a failure also takes back the node that failed.
    processed.push_back(node);
    std::string name = builtName;
    int number = builtNumber;
    // Bits that MakeUnique adds to: 2 when the name has to be set, 4 when the number has to be
    // set. The initial 1 alone means that the node was valid already and neither setter is called.
    int flags = 1;
    if (!MakeUnique(name, number, flags, node)) {
      for (CNode* done : processed) UndefineSymbol(m_doc, done);
      // The nodes handled before the failure keep their new numbers and names, so the references
      // to them must follow even though the call fails.
      RenameReferences(renames);
      return FALSE;
    }
    const bool step = node->IsStep();
    if (flags & 4) {
      // Built from the number the node had in the XML, since the references in the pasted texts
      // still use that one. It must be noted separately from `builtNumber`, which the setter below
      // does not change.
      renames.push_back(NumberRename(step ? "S" : "T", builtNumber, number));
      if (step)
        static_cast<CStep*>(node)->SetNumber(number, FALSE);
      else
        static_cast<CTransition*>(node)->SetNumber(number, FALSE);
    }
    if ((flags & 2) && name != builtName) renames.push_back({builtName, name});
    // The name is set even when only the number changed: MakeUnique has withdrawn the pair it
    // found, and the setters are what register it again.
    if (flags & 6) {
      if (step)
        static_cast<CStep*>(node)->SetName(name);
      else
        static_cast<CTransition*>(node)->SetName(name);
    }
    node->SetAttached(TRUE);
  }
  RenameReferences(renames);
  return TRUE;
}

// Searches a name and number by really defining them in the compiler front and reading the message
// that comes back. `name` and `number` come in as wished and go out as accepted. One attempt may
// cure the number and the next reveal a clash of the name, so the outer loop runs until a
// definition succeeds or the message is one it cannot cure. A node that is valid already needs
// neither compiler nor block.
BOOL CTqNameTable::MakeUnique(std::string& name, int& number, int& flags, CNode* node) {
  CSyntaxNodeName& string = NameString(node);
  if (string.IsNameValid() && string.IsNumberValid()) return TRUE;
  CCompiler* compiler = m_doc ? m_doc->Services().CompileFront().GetCompiler() : nullptr;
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
      // The block's free number is only a first guess, because the compiler front may know numbers
      // the block does not. From there the search counts up and wraps after 999: 998, 999, 1, 2.
      // After 999 further tries it gives up.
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
        // A numeric tail is continued rather than extended: "Fill_12" gives base "Fill" and
        // counter 12, so "Fill_13" is tried first. "Fill_a" has no such tail and becomes
        // "Fill_a_1".
        if (digits) {
          base = name.substr(0, underscore);
          counter = ChartXmlNumber(tail);
        }
      }
      while (r == kMsgNameUsed) {
        // Turns an exhausted search into the invalid-name case, which the outer loop answers with
        // the fallback name. "Fill_10000" gets there at once, as its next counter is 10001.
        if (++counter > kMaxNameSuffix) {
          r = kMsgNameInvalid;
          break;
        }
        const std::string suffix = "_" + std::to_string(counter);
        // For the suffix "_13" 21 characters remain: a base of 24 characters is cut to 21, one of
        // 10 is kept whole.
        const size_t room = kNameLength - suffix.size();
        name =
            (static_cast<size_t>(CountChars(base)) + suffix.size() > kNameLength ? TruncateChars(base, room)
                                                                                 : base) +
            suffix;
        r = Define(*compiler, step, number, name);
      }
    } else if (r == kMsgNameInvalid && !invalidSeen) {
      // The fallback name is given only once; a second invalid-name answer ends in FALSE instead
      // of looping. If "xxx1" is taken, the branch above goes on with "xxx1_1".
      invalidSeen = true;
      name = "xxx1";
      r = Define(*compiler, step, number, name);
      flags |= 2;
    } else {
      return FALSE;
    }
  }
  // A definition that succeeded at once changed nothing, yet the node itself is not valid yet. One
  // bit is set all the same, so that the caller runs the setters and the node registers its values
  // itself.
  if (atOnce) flags |= string.IsNumberValid() ? 2 : 4;
  // The setters of the caller register the final values.
  if (flags != 1) Undefine(*compiler, step, number, name);
  return TRUE;
}

// ---- the factory -----------------------------------------------------------------------------

CModelFactory::CModelFactory() = default;

CModelFactory::CModelFactory(CTqNameTable* names, CModelDoc* doc) : m_names(names), m_doc(doc) {}

CModelFactory::~CModelFactory() = default;

// Replaces the document of an earlier load. `actionMode` decides what Build makes of loose
// elements: 1 gives actions and conditions of the chart, 0 gives calls and permanent conditions.
// On a parse error the message is kept in m_loadMessage and shown by the document, or written to
// stderr without one.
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
    m_doc->Services().Notices().ShowMessageBox(m_loadMessage);
  else
    std::fprintf(stderr, "%s\n", m_loadMessage.c_str());
  return FALSE;
}

// Counts by tag at any depth and builds nothing, so it can be asked before Build. An element that
// ReadStep would refuse for a missing NAME is counted too.
int CModelFactory::CountSteps() const {
  Node root = m_dom ? m_dom->DocumentElement() : Node();
  return root ? static_cast<int>(root.GetElementsByTagName("STEP").Length()) : 0;
}

int CModelFactory::CountTransitions() const {
  Node root = m_dom ? m_dom->DocumentElement() : Node();
  return root ? static_cast<int>(root.GetElementsByTagName("TRANS").Length()) : 0;
}

// An operand element may hold its text in more than one form: the first child is taken when the
// container is marked for symbolic display, otherwise the last. With a single child both choices
// meet, and without children the text is empty.
std::string CModelFactory::OperandText(const Node& element) const {
  const bool symbolic = m_doc && m_doc->Services().CompileFront().IsContainerMarked();
  Node child = symbolic ? element.FirstChild() : element.LastChild();
  return child ? child.DirectText() : std::string();
}

void CModelFactory::Register(CLObject* object) {
  if (m_names) m_names->Register(object);
}

// FALSE only when there is no XML root, document or block. A root with another Type, or with none,
// gives TRUE and leaves the lists as they were.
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

// Works in two passes. The first makes all steps and transitions and only notes the numbers of
// their neighbours, because a FROM or TO may name an element that comes later in the XML. The
// second links them: each transition above and below, then the jumps, then the branches, ends
// before begins for the simultaneous ones.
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

// NAME and NUMBER must each occur exactly once. This is checked before Create, so a refused
// element leaves no step behind in the block. The name is set unchecked; clashes are left to
// MakeNamesUnique.
CStep* CModelFactory::ReadStep(const Node& element) {
  Node nameNode, numberNode;
  if (CountChildren(element, "NAME", &nameNode) != 1 || CountChildren(element, "NUMBER", &numberNode) != 1)
    return nullptr;
  CBlock* block = m_doc->GetBlock();
  CStep* step =
      block->Create<CStep>(m_doc, nullptr, nullptr, ChartXmlNumber(numberNode.DirectText()), TRUE, FALSE);
  step->SetNameUnchecked(nameNode.DirectText());
  std::string value;
  // Only the exact text "TRUE" sets the flag, any other value clears it, and a missing or empty
  // attribute leaves the new step's own setting.
  if (Attribute(element, "Deleted", value)) step->SetDeleted(value == "TRUE");
  if (Attribute(element, "Initial", value)) step->m_initial = value == "TRUE";
  Node comment;
  if (CountChildren(element, "COMMENT", &comment) == 1) step->SetComment(comment.DirectText());
  if (Node n = FirstChildNamed(element, "INTERLOCK")) {
    step->GetInterlock()->StripConditionHeader(OperandText(n));
    // Conditions and actions are registered as well as the step, since the renaming reaches only
    // operands of registered objects.
    Register(step->GetInterlock());
  }
  if (Node n = FirstChildNamed(element, "SUPERVISION")) {
    step->GetSupervision()->StripConditionHeader(OperandText(n));
    Register(step->GetSupervision());
  }
  for (const Node& a : element.GetElementsByTagName("ACTION")) {
    std::unique_ptr<CActItem> action = ReadAction(a);
    if (!action) continue;
    // Ownership moves into the step's action list here, so the pointer that InsertItem returns is
    // the one to register.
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
  // END or JUMP closes the list, and any TO after it is not read. The chain end is made at once
  // and enters `created` ahead of its transition; a jump target is only noted, as its step may not
  // exist yet.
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

// Without an OP child there is no action and the caller skips the element. The last child then
// decides the form: SIMPLE_ACTION brings up to two operands, CALL a callee with parameters, and
// with anything else the action has just its OP text.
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

// An empty text or an unknown mode gives null, and nothing is added for the element.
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
  // The condition is detached while its text and role are filled in, and attached only when both
  // are complete.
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
    // The same object goes into `created` and the name table as a plain pointer and into `owned`
    // as its owner. The pointers are taken before the move and stay valid as long as `owned` keeps
    // the object.
    created.push_back(object.get());
    Register(object.get());
    owned.push_back(std::move(object));
  }
}

// Looks at the root's first element child: 0 for a step, 1 for a transition, -1 for anything else
// or nothing. `name` and `number` are written only when their child occurs exactly once; otherwise
// they keep what the caller put in.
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

// Reads the content of a single step or transition without making the node itself: its direct
// condition and action children become loose objects owned by `owned`. The action mode is forced
// to 1, whatever LoadXml was given, and stays so for later calls.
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
