// Writers of the block source text. Each writes its lines into a stream in
// the model's form (UTF-8, a line ends with LF); CBlock::WriteSourceFileForm
// turns the whole text into its file form (Windows-1252, CR LF).
#include "model/block_source.h"

#include <ostream>
#include <sstream>
#include <vector>

#include "model/act_list.h"
#include "model/block.h"
#include "model/block_link.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/net_iterator.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/codepage.h"
#include "platform/base/not_built.h"

// ---- what the writer asks of the document ------------------------------------------

std::string IDocSourceWriter::GetLinkedProgram(int) { NotBuilt("the document's linked programs"); }

// This default never returns, so a document must override it before a block of settings version
// 5000 or higher can be written; WriteSettingsSource needs the number, CBlock::WriteSource the
// text.
BOOL IDocSourceWriter::GetInterfaceText(std::string&, DWORD&) {
  NotBuilt("the compiler front's interface text");
}

// Reached through NeedsSourceVersion5000 only when neither a user-defined interface nor the mode
// switch lock has already settled the answer.
BOOL IDocSourceWriter::UsesExtendedActions() {
  NotBuilt("the compiler's check of the actions for settings version 5000");
}

// ---- shared rules -------------------------------------------------------------------

namespace {

constexpr const char* kSectionSign = "\xC2\xA7";  // the section sign, 0xA7 on disk

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop. The searched text must not be empty, since an empty one is found at every position.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

const char* LineEnd(int form) { return form == kSourceProgram ? " ; \n" : "\n"; }

// The settings version written into the text of the block that holds the
// object; 0 when there is none.
int SettingsVersionOf(CModelDoc* doc) {
  // A missing document or block gives 0, which QuoteSourceParameter treats like an old version:
  // outside the symbolic form, text with blanks then gets plain quotes.
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  return block ? block->GetSettingsVersion() : 0;
}

// Step and transition names: an empty one is the letter word and the number.
template <class Node>
std::string NodeName(Node& node, const char* generated) {
  // An unnamed node with number 7 becomes Step7 or Trans7. A name that fails the syntax check,
  // such as a b, is kept but marked as #"a b"#.
  const std::string name = node.GetName();
  if (name.empty()) return generated + std::to_string(node.GetNumber());
  return node.GetNameString().IsValid() ? name : "#\"" + name + "\"#";
}

void WriteParameter(std::ostream& out, const CCallParamString& param, BOOL valid, int form, int version) {
  out << "   " << param.GetFormalName()
      << " := " << QuoteSourceParameter(SourceTextOf(param, form), valid, form, version);
}

}  // namespace

// A blank splits both comment marks, so the text cannot close the (*$_COM ...*) around it: "(*)"
// first becomes "( *)" and then "( * )".
std::string EscapeSourceComment(const std::string& text) {
  return ReplaceAll(ReplaceAll(text, "(*", "( *"), "*)", "* )");
}

// Emptiness is tested before validity, so an empty operand leaves the mark #3# in the text even
// when it counts as valid.
std::string QuoteSourceText(const std::string& text, BOOL valid) {
  if (text.empty()) return "#3#";
  if (valid) return text;
  return "#\"" + text + "\"#";
}

// The program form takes the absolute text too; only the symbolic form asks for symbols.
std::string SourceTextOf(const CSyntaxOpd& string, int form) {
  std::string text;
  if (form == kSourceSymbolic)
    string.GetSymbolicText(text);
  else
    string.GetAbsoluteText(text);
  return text;
}

// Differs from QuoteSourceText in two cases that are decided before validity is looked at: text
// with a blank, and absolute text with a quoted name before a dot.
std::string QuoteSourceParameter(const std::string& text, BOOL valid, int form, int settingsVersion) {
  if (text.empty()) return "#3#";
  // The search starts at the second character, so a leading blank alone does not count. In the
  // absolute form, a b is written as "a b" up to settings version 3000 and between section signs
  // above it.
  if (text.find(' ', 1) != std::string::npos) {
    const std::string quote = form == kSourceSymbolic || settingsVersion > 3000 ? kSectionSign : "\"";
    return quote + text + quote;
  }
  // Catches text such as "DB".x, where the quote and dot stand behind the first character; it is
  // marked as #""DB".x"# even when valid.
  if (form != kSourceSymbolic && text.find("\".", 1) != std::string::npos) return "#\"" + text + "\"#";
  return QuoteSourceText(text, valid);
}

std::string SourceTextToFile(const std::string& text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  // A text that already ends its lines with CR LF (the interface text as
  // the host gives it) keeps them.
  char before = '\0';
  // Works on UTF-8 bytes, where CR and LF never occur inside a longer character, so the code page
  // can be converted afterwards. For example, "a\nb\r\n" becomes "a\r\nb\r\n".
  for (char c : text) {
    if (c == '\n' && before != '\r') lines += '\r';
    lines += c;
    before = c;
  }
  return tk::Utf8ToCp1252(lines);
}

// ---- actions and calls --------------------------------------------------------------

BOOL CActItem::WriteSource(std::ostream& out, int form) {
  // A call is written as (callee) (operation parameters), any other action as operand (operation
  // second operand). Both close with the line end of the form.
  if (IsCall()) {
    const std::string callee = CSyntaxOpd::NormalizeOperandText(SourceTextOf(m_callee, form));
    const std::string op = CSyntaxOpd::NormalizeOperandText(SourceTextOf(m_op, form));
    std::string opText = QuoteSourceText(op, m_op.IsValid());
    // The prefix goes directly before CALL, so "N CALL" becomes "N SYM_CALL"; without that word it
    // goes to the front. An empty or invalid operation stays as QuoteSourceText marked it.
    if (form == kSourceSymbolic && !op.empty() && m_op.IsValid()) {
      const size_t call = opText.find("CALL");
      opText.insert(call == std::string::npos ? 0 : call, "SYM_");
    }
    out << "(" << QuoteSourceText(callee, m_callee.IsValid()) << ") (" << opText;
    // This version is the one CBlock::WriteSource stored after its settings section, so the
    // quoting of parameters agrees with the version named in the same text.
    const int version = SettingsVersionOf(GetDocument());
    for (int i = 0; i < m_params.GetCount(); ++i)
      WriteParameter(out, *m_params.GetAt(i), IsParamValid(i), form, version);
    out << ")" << LineEnd(form);
    return out.good() ? TRUE : FALSE;
  }
  out << QuoteSourceText(SourceTextOf(m_opd1, form), m_opd1.IsValid()) << "   ("
      << QuoteSourceText(CSyntaxOpd::NormalizeOperandText(SourceTextOf(m_op, form)), m_op.IsValid());
  // The operation decides whether a second operand belongs here. If it does and the operand is
  // empty, #3# is written in its place.
  if (m_op.HasSecondOperand()) out << "   " << QuoteSourceText(SourceTextOf(m_opd2, form), m_opd2.IsValid());
  out << ")" << LineEnd(form);
  // A stream that has failed ignores later output and stays failed, so one check at the end covers
  // the writes above.
  return out.good() ? TRUE : FALSE;
}

// Stops at the first item that fails; the items written before it remain in the stream.
BOOL CActList::WriteSource(std::ostream& out, int form) {
  for (int i = 0; i < GetCount(); ++i)
    if (!GetItem(i)->WriteSource(out, form)) return FALSE;
  return out.good() ? TRUE : FALSE;
}

BOOL CFunctionCall::WriteSource(std::ostream& out, int form) {
  const std::string callee = CSyntaxOpd::NormalizeOperandText(SourceTextOf(m_callee, form));
  out << "(" << QuoteSourceText(callee, m_callee.IsValid()) << ")"
      << (form == kSourceSymbolic ? " (SYM_CALL" : " (CALL");
  const int version = m_block ? m_block->GetSettingsVersion() : 0;
  for (int i = 0; i < m_params.GetCount(); ++i) {
    // Starts a new line, indented by 15 blanks, before the parameters with index 5, 10, 15 and so
    // on. Twelve parameters thus stand in rows of five, five and two.
    if (i >= 5 && i % 5 == 0) out << "\n" << std::string(15, ' ');
    const CCallParamString& param = *m_params.GetAt(i);
    WriteParameter(out, param, param.IsValid(), form, version);
  }
  out << ")" << LineEnd(form);
  return out.good() ? TRUE : FALSE;
}

// ---- steps and transitions ----------------------------------------------------------

BOOL CStep::WriteSource(std::ostream& out, int form) {
  // A step's text has a fixed order: head line, comment, supervision, interlock, actions. A
  // failure in one part returns at once and leaves the step without its END_STEP.
  if (m_initial) out << "INITIAL_";
  out << "STEP ";
  if (IsDeleted()) out << "(*$_DELETE*) ";
  // The number is written apart from the name, because a name given by the user need not contain
  // it.
  out << NodeName(*this, "Step") << " (*$_NUM " << GetNumber() << "*):\n";
  const std::string comment = GetComment();
  if (!comment.empty()) out << "(*$_COM " << EscapeSourceComment(comment) << "*)\n\n";
  // Supervision and interlock share this lead-in; in the program form it is the bare assignment
  // sign, without the word CONDITION.
  const char* lead = form == kSourceProgram ? " := " : " CONDITION := ";
  if (HasSupervision()) {
    out << "SUPERVISION\n" << lead;
    if (!GetSupervision()->WriteSource(out, form)) return FALSE;
    out << "END_SUPERVISION\n";
  }
  if (HasInterlock()) {
    out << "INTERLOCK\n" << lead;
    if (!GetInterlock()->WriteSource(out, form)) return FALSE;
    out << "END_INTERLOCK\n";
  }
  if (!m_actList->WriteSource(out, form)) return FALSE;
  out << "END_STEP\n\n";
  return out.good() ? TRUE : FALSE;
}

namespace {

// Names of a list of steps, separated by ", ", as they are.
std::string NameList(const std::vector<CStep*>& steps) {
  std::string text;
  for (CStep* s : steps) {
    if (!text.empty()) text += ", ";
    text += s->GetName();
  }
  return text;
}

// Below jump destinations.
CNode* PastDestinations(CNode* n, size_t bound) {
  // The bound ends the walk even if the links form a circle. The result is null when the chain
  // stops below the destinations.
  for (size_t i = 0; n && n->GetType() == kTypeDestOfJump && i < bound; ++i) n = n->m_succ;
  return n;
}

// What follows a transition in the text: steps, or a jump's target, or a
// chain end. FALSE for anything else.
struct CTargets {
  // After a successful collection at most one of the three is set. None set means that nothing
  // follows or that a jump has no target, and the transition then writes #4#.
  std::vector<CStep*> steps;
  CStep* jumpTarget = nullptr;
  bool chainEnd = false;
};

// Walks down from the node below a transition to the first one that decides the target. If the
// bound runs out on a branch end or a destination, the switch below answers FALSE.
BOOL CollectSourceTargets(CNode* below, size_t bound, CTargets& targets) {
  CNode* n = below;
  // Down over alternative branch ends (the row goes on below its leftmost
  // end) and jump destinations.
  for (size_t i = 0; n && i < bound; ++i) {
    if (n->GetType() == kTypeAltEnd) {
      // Only the leftmost branch end links on to what follows the row, so the walk first moves
      // over to it.
      n = n->GetFirstSibling()->m_succ;
    } else if (n->GetType() == kTypeDestOfJump) {
      n = n->m_succ;
    } else {
      break;
    }
  }
  // An open end is no error: the result is TRUE with empty targets.
  if (!n) return TRUE;
  switch (n->GetType()) {
    case kTypeStep:
      targets.steps.push_back(static_cast<CStep*>(n));
      return TRUE;
    // Each column of a simultaneous branch gives one target, taken from left to right. A single
    // column that does not begin with a step makes the whole collection fail.
    case kTypeSimBegin: {
      size_t columns = 0;
      for (CNode* column = n->GetFirstSibling(); column && columns < bound;
           column = column->m_right, ++columns) {
        CNode* first = PastDestinations(column->m_succ, bound);
        if (!first || !first->IsStep()) return FALSE;
        targets.steps.push_back(static_cast<CStep*>(first));
      }
      return TRUE;
    }
    case kTypeJump:
      targets.jumpTarget = static_cast<CJump*>(n)->GetTargetStep();
      return TRUE;
    case kTypeChainEnd:
      targets.chainEnd = true;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Writes the name, the steps before (FROM), what follows (TO) and the condition. When the sources
// or targets cannot be found it returns FALSE, with the lines so far already in the stream.
BOOL CTransition::WriteSource(std::ostream& out, int form, int formatVersion) {
  out << "TRANSITION ";
  if (IsDeleted()) out << "(*$_DELETE*) ";
  out << NodeName(*this, "Trans") << " (*$_NUM " << GetNumber() << "*)\n";

  std::vector<CStep*> sources;
  if (!CollectSources(sources)) return FALSE;
  if (sources.size() == 1)
    out << "  FROM " << NameList(sources) << "\n";
  else
    out << "  FROM ( " << NameList(sources) << ") \n";

  CTargets targets;
  CBlock* block = Block();
  // Each node of the block is passed at most once; a transition outside a
  // block gets a generous fixed bound.
  const size_t bound = block ? block->GetNodeCount() + 1 : 100000;
  if (!CollectSourceTargets(m_succ, bound, targets)) return FALSE;
  out << "  TO ";
  if (!targets.steps.empty()) {
    // Two targets S1 and S2 give "(S1, S2) :", while the program form leaves out the colon. A
    // single target stands without parentheses.
    if (targets.steps.size() == 1)
      out << NameList(targets.steps);
    else
      out << "(" << NameList(targets.steps) << (form == kSourceProgram ? ") " : ") :");
  } else if (targets.jumpTarget) {
    // The comment mark tells a jump to a step from a step that follows directly, as both are
    // written by name.
    out << targets.jumpTarget->GetName() << " (*$_JUMP*)";
  } else if (targets.chainEnd) {
    // Below format version 3 a chain end has no mark of its own and leaves only a blank after TO.
    out << (formatVersion >= 3 ? "(*$_END*)" : " ");
  } else {
    out << "#4#";
  }
  out << "\n";

  // A missing or empty condition drops only this part; the transition itself is still written.
  if (m_condition && !m_condition->IsEmpty()) {
    out << (form == kSourceProgram ? "  := " : "CONDITION := ");
    if (!m_condition->WriteSource(out, form)) return FALSE;
  }
  out << "END_TRANSITION\n\n";
  return out.good() ? TRUE : FALSE;
}

// ---- the block ----------------------------------------------------------------------

BOOL CBlock::WritePermanentOps(std::ostream& out, int form, BOOL atBegin) {
  const COpList& list = *GetPermanentList(atBegin);
  // An empty list leaves no section at all, not even the keyword.
  if (list.GetCount() == 0) return TRUE;
  const char* keyword = atBegin ? "PERM_CONDITION_AT_BEGIN" : "PERM_CONDITION_AT_END";
  out << keyword << "\n";
  for (int i = 0; i < list.GetCount(); ++i) {
    CLObject* entry = list.GetAt(i);
    // The kind of an entry is found at run time; an entry that is neither a condition nor a call
    // adds no text. Two conditions give two sections, whereas calls in a row share one.
    if (auto* kop = dynamic_cast<CKop*>(entry)) {
      if (!kop->WriteSource(out, form)) return FALSE;
      // Every condition stands in a section of its own.
      if (i + 1 < list.GetCount()) out << "END_PERM_CONDITION\n\n" << keyword << "\n";
    } else if (auto* call = dynamic_cast<CFunctionCall*>(entry)) {
      if (!call->WriteSource(out, form)) return FALSE;
    }
  }
  // Closes the last section opened, either by the keyword above the loop or by the one written
  // after a condition.
  out << "END_PERM_CONDITION\n\n";
  return out.good() ? TRUE : FALSE;
}

BOOL CBlock::WriteSource(std::ostream& out, int form) {
  // The link is asked for before anything is written, so a document without one leaves the stream
  // untouched.
  IBlockLink* link = GetBlockLink();
  if (!link) NotBuilt("the document's block link");
  const std::string symbol = link->GetSymbol();
  const std::string number = std::to_string(link->GetNumber());
  const int formatVersion = link->GetFormatVersion();

  if (form == kSourceSymbolic)
    out << "FUNCTION_BLOCK " << (symbol.empty() ? "FB" + number : "\"" + symbol + "\"");
  else if (form == kSourceProgram)
    out << "PROGRAM " << (symbol.empty() ? "FB" + number : symbol);
  else
    out << "FUNCTION_BLOCK FB" << number;
  out << "\n";

  // Unlike the comment of a step, this line is written even when the comment is empty.
  out << "(*$_COM " << EscapeSourceComment(GetComment()) << "*)\n\n";

  std::vector<std::string> programs;
  if (m_doc) {
    // The list ends at its first empty entry.
    for (int i = 0; i < 65536; ++i) {
      std::string program = m_doc->Services().SourceWriter().GetLinkedProgram(i);
      if (program.empty()) break;
      programs.push_back(std::move(program));
    }
  }
  if (!programs.empty()) {
    // Each program is followed by a semicolon, the last one included: A and B give "{ Z9_linklist
    // := A; B;  }".
    out << "{ Z9_linklist := ";
    for (const std::string& p : programs) out << p << "; ";
    out << " }\n\n";
  }

  int version = 0;
  const BOOL written = WriteSettingsSource(out, m_settings, formatVersion, form, m_doc, version);
  // Must come before the permanent lists, steps and transitions are written, because their
  // parameters read this version to choose the quotes. It is stored even when the section failed.
  m_settings.sourceVersion = version;
  if (!written) return FALSE;

  out << "(*$_SETTINGS\n"
      << "         ProgLang: " << (m_settings.conditionEditor == source_settings::kFBD ? "FBD" : "LAD")
      << "\n"
      << "*)\n\n";

  // The text is fetched a second time here; WriteSettingsSource used only the number from the same
  // call, and this place uses only the text.
  if (m_settings.fbInterface == source_settings::kUserDefined) {
    if (!m_doc) NotBuilt("the compiler front's interface text");
    std::string text;
    DWORD initVarStat = 0;
    m_doc->Services().SourceWriter().GetInterfaceText(text, initVarStat);
    out << text << "\n\n";
  }

  if (!WritePermanentOps(out, form, TRUE)) return FALSE;
  // The filter lets through steps only, which the static_cast below relies on; the same holds for
  // the transitions. Steps are written column by column, transitions row by row.
  CNetIterator steps(this, kFilterSteps, kModeColumnFirst, nullptr);
  for (CNode* n : steps)
    if (!static_cast<CStep*>(n)->WriteSource(out, form)) return FALSE;
  CNetIterator transitions(this, kFilterTransitions, kModeRowFirst, nullptr);
  for (CNode* n : transitions)
    if (!static_cast<CTransition*>(n)->WriteSource(out, form, formatVersion)) return FALSE;
  if (!WritePermanentOps(out, form, FALSE)) return FALSE;

  out << (form == kSourceProgram ? "END_PROGRAM" : "END_FUNCTION_BLOCK") << "\n";
  return out.good() ? TRUE : FALSE;
}

BOOL CBlock::WriteSourceFileForm(std::string& bytes, int form) {
  // The text is built in memory first, since line ends and code page are converted over the whole
  // of it, also after a failure.
  std::ostringstream text;
  const BOOL written = WriteSource(text, form);
  bytes = SourceTextToFile(text.str());
  return written;
}

// ---- the compile-settings section ----------------------------------------------------

namespace {

// Every key line of the section starts with nine blanks.
constexpr const char* kKey = "         ";

const char* Flag(int32_t on) { return on ? "T" : "F"; }

// Like the two name functions after it, this writes 0 for a value it does not know, so the key
// line is still complete.
const char* WarningName(int32_t v) {
  switch (v) {
    case source_settings::kWarnNone:
      return "None";
    case source_settings::kWarnNet:
      return "Net";
    case source_settings::kWarnNetCond:
      return "NetCond";
    case source_settings::kWarnAll:
      return "All";
    default:
      return "0";
  }
}

const char* InterfaceName(int32_t v) {
  switch (v) {
    case source_settings::kUserDefined:
      return "UserDefined";
    case source_settings::kComplex:
      return "Complex";
    case source_settings::kStandard:
      return "Standard";
    case source_settings::kMinimum:
      return "Minimum";
    default:
      return "0";
  }
}

const char* StepStructureName(int32_t v) {
  switch (v) {
    case source_settings::kArrSeq:
      return "ArrSeq";
    case source_settings::kArray:
      return "Array";
    case source_settings::kIndividual:
      return "Individual";
    case source_settings::kArrayNoLoad:
      return "ArrayNoLoad";
    case source_settings::kIndividualNoLoad:
      return "IndividualNoLoad";
    case source_settings::kLowMem:
      return "LowMem";
    case source_settings::kLowMemNoLoad:
      return "LowMemNoLoad";
    default:
      return "0";
  }
}

// The five modes every settings version knows.
bool IsNamedMode(int32_t v) {
  // A value outside these five, such as a bit set, makes ChooseSourceVersion pick at least 4000,
  // unless the format version is 2.
  switch (v) {
    case source_settings::kMsgNo:
    case source_settings::kMsgNoAck:
    case source_settings::kMsgAck:
    case source_settings::kMsgYes:
    case source_settings::kMsgYesAndSend:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string SourceMessageModeName(int32_t messageUse) {
  using namespace source_settings;
  // The named modes are compared as whole values first; only what matches none of them is read as
  // bits.
  switch (messageUse) {
    case kMsgNo:
      return "No";
    case kMsgNoAck:
      return "NoAck";
    case kMsgAck:
      return "Ack";
    case kMsgYes:
      return "Yes";
    case kMsgYesAndSend:
      return "YesAndSend";
    default:
      break;
  }
  // A bit set, as a compiled block keeps the message use: interlock alarms
  // in the low byte, supervision alarms in the next one.
  if (messageUse & 0x0101) return messageUse & 0x8080 ? "YesAndSend" : "Yes";
  // Reached only when neither alarm kind has its lowest bit set, as that bit outranks
  // acknowledgement. If no named mode has the value, 0x0402 gives IlAckAndSvNoAck, 0x0204 gives
  // IlNoAckAndSvAck and 0x0404 gives NoAck.
  if (messageUse & 0x0606) {
    const bool interlockAck = messageUse & 0x02, supervisionAck = messageUse & 0x0200;
    return interlockAck && supervisionAck ? "Ack"
           : interlockAck                 ? "IlAckAndSvNoAck"
           : supervisionAck               ? "IlNoAckAndSvAck"
                                          : "NoAck";
  }
  // None of the bits that select a mode is set; the 0x8080 bits alone do not count.
  return "No";
}

BOOL NeedsSourceVersion5000(const CCompilerSettings& s, CModelDoc* doc) {
  // The settings are tested first, so the document is needed only when they leave the question
  // open.
  if (s.fbInterface == source_settings::kUserDefined || s.modeSwitchLock) return TRUE;
  if (!doc) NotBuilt("the compiler's question whether the actions need settings version 5000");
  return doc->Services().SourceWriter().UsesExtendedActions();
}

BOOL NeedsSourceVersion5100(const CCompilerSettings& s) {
  return s.ssbLevel == source_settings::kLowMem || s.ssbLevel == source_settings::kLowMemNoLoad ||
                 s.saveSwitching
             ? TRUE
             : FALSE;
}

int ChooseSourceVersion(const CCompilerSettings& s, int formatVersion, int form, CModelDoc* doc) {
  // The tests run from the strongest demand down and the first match wins. Format version 2
  // overrides every setting. In format version 3, a symbolic text that needs only SyncAvail passes
  // both 5000 tests and gets 4000.
  if (formatVersion == 2) return 2000;
  if (form == kSourceProgram || NeedsSourceVersion5100(s)) return 5100;
  if (NeedsSourceVersion5000(s, doc)) return 5000;
  const bool needs4000 = s.targetMachine == source_settings::kKX500StdBlock || s.syncAvail ||
                         s.permInterlockManual || !IsNamedMode(s.messageUse);
  return needs4000 ? 4000 : 3000;
}

BOOL WriteSettingsSource(std::ostream& out, const CCompilerSettings& s, int formatVersion, int form,
                         CModelDoc* doc, int& version) {
  // Set before the first output, so the caller has the version even when writing fails.
  version = ChooseSourceVersion(s, formatVersion, form, doc);
  // From 5000 on the section is wrapped in a comment, (*$_CMPSET to *); older versions use the
  // plain words CMPSET and END_CMPSET.
  const bool framed = version >= 5000;
  DWORD initVarStat = 0;
  if (framed) {
    // The number is fetched before the first line goes out, so a missing front does not leave a
    // half-written section.
    if (!doc) NotBuilt("the compiler front's interface text");
    std::string text;
    doc->Services().SourceWriter().GetInterfaceText(text, initVarStat);
  }
  out << (framed ? "(*$_CMPSET" : "CMPSET") << "\n";
  out << kKey << "Z9Takro-Version: " << version << "\n";
  out << kKey << "WarningLevel: " << WarningName(s.warningLevel) << "\n";
  out << kKey << "FBInterface: " << InterfaceName(s.fbInterface) << "\n";
  out << kKey << "SSBLevel: " << StepStructureName(s.ssbLevel) << "\n";
  out << kKey << "ASMsgLevel: " << SourceMessageModeName(s.messageUse) << "\n";
  if (s.targetMachine == source_settings::kKX500StdBlock) {
    out << kKey << "TargetMachine: KX500StdBlock\n";
    out << kKey << "RuntimeBlock: FC " << s.runtimeBlock << "\n";
  } else if (version > 3000) {
    out << kKey << "TargetMachine: KX500\n";
    out << kKey << "RuntimeBlock: FC \n";
  }
  out << kKey << "CritAvail: " << Flag(s.critAvail) << "\n";
  out << kKey << "SSkipOn: " << Flag(s.stepSkipOn) << "\n";
  out << kKey << "AckReq: " << Flag(s.ackRequired) << "\n";
  // Without SyncAvail the manual interlock setting is not consulted: versions above 3000 write F
  // for both keys, older ones write neither.
  if (s.syncAvail) {
    out << kKey << "SyncAvail: T\n";
    out << kKey << "PermILMan: " << Flag(s.permInterlockManual) << "\n";
  } else if (version > 3000) {
    out << kKey << "SyncAvail: F\n";
    out << kKey << "PermILMan: F\n";
  }
  // These keys exist only in the framed versions, and SaveSwitching only in 5100, which
  // ChooseSourceVersion picks when that setting is on, except for format version 2.
  if (framed) {
    out << kKey << "SWMLocked: " << Flag(s.modeSwitchLock) << "\n";
    out << kKey << "InitVarStat: " << initVarStat << "\n";
    if (version == 5100) out << kKey << "SaveSwitching: " << Flag(s.saveSwitching) << "\n";
  }
  out << (framed ? "*)" : "END_CMPSET") << "\n\n";
  return out.good() ? TRUE : FALSE;
}
