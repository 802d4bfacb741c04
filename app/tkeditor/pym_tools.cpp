/*
 * Runs one-line script commands against an open document. Execute finds the command by the start
 * of the line, keeps the rest as argument text and hands it to a method that splits it into
 * tokens. Those methods change the block model or the interface items directly, or go through
 * m_windows, which shows a step or transition, selects in a view and runs a view command there.
 * Such a view has to be shown before anything is selected or inserted in it. Execute's return
 * value depends on the command word alone, not on success; failures of a recognised command that
 * are noticed go to the log. No state is kept between lines.
 */
#include "app/tkeditor/pym_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/doc/block_link.h"
#include "app/doc/ifx_items.h"
#include "app/doc/tq_doc.h"
#include "app/tkeditor/auto_doc.h"
#include "app/tkeditor/editor_app.h"
#include "app/tq_app.h"
#include "condition/model/include/cond_legacy_interfaces.h"
#include "front/compiler_settings.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/step.h"
#include "model/transition.h"
#include "platform/base/file_io.h"

using tk::com::ComPtr;
using tk::com::Variant;

namespace {

// The command words in the order they are compared; the first word the line
// begins with wins.
enum Command {
  // The values serve as numbers: each one indexes kWords, and Execute subtracts kInsertContact or
  // kInVar to index a smaller table. A new command inside one of those two runs shifts the entries
  // after it.
  kGenerateSource,
  kFindReplaceSave,
  kFindReplaceEdit,
  kStatus,
  kGenerateDB,
  kInsertStep,
  kDeleteObject,
  kSaveOpen,
  kSaveClose,
  kClose,
  kUndo,
  kRedo,
  kKop,
  kFup,
  kInsertAction,
  kInsertContact,
  kInsertNegContact,
  kInsertCompare,
  kInsertFupAnd,
  kInsertFupOr,
  kInsertFupCompare,
  kInVar,
  kOutVar,
  kInOutVar,
  kStatVar,
  kTempVar,
  kDeleteVar,
  kSwitchStatus,
  kEditClose,
  kSelect,
  kMessages,
};
// Entry i is the word of the enumerator with value i. No word here is the beginning of another, so
// at most one can match. A new word that extends an existing one must stand before it, or the
// shorter word takes its lines.
constexpr const char* kWords[] = {"Tq_GENERATE_SOURCE",
                                  "Tq_FIND_REPLACE_SAVE",
                                  "Tq_FIND_REPLACE_EDIT",
                                  "Tq_STATUS",
                                  "Tq_GENERATE_DB",
                                  "Tq_INSERT_STEP",
                                  "Tq_DELETE_OBJECT",
                                  "Tq_SAVE_OPEN",
                                  "Tq_SAVE_CLOSE",
                                  "Tq_CLOSE",
                                  "Tq_UNDO",
                                  "Tq_REDO",
                                  "Tq_KOP",
                                  "Tq_FUP",
                                  "Tq_INSERT_ACTION",
                                  "Tq_INSERT_CONTACT",
                                  "Tq_INSERT_NEGCONTACT",
                                  "Tq_INSERT_COMPARE",
                                  "Tq_INSERT_FUPAND",
                                  "Tq_INSERT_FUPOR",
                                  "Tq_INSERT_FUPCOMPARE",
                                  "Tq_IN_VAR",
                                  "Tq_OUT_VAR",
                                  "Tq_INOUT_VAR",
                                  "Tq_STAT_VAR",
                                  "Tq_TEMP_VAR",
                                  "Tq_DELETE_VAR",
                                  "Tq_SWITCH_STATUS",
                                  "Tq_EDIT_CLOSE",
                                  "Tq_SELECT",
                                  "Tq_MESSAGES"};
// Catches a word or enumerator added on one side only. Two words in swapped order still pass, so
// the order has to be kept by hand.
static_assert(std::size(kWords) == kMessages + 1);

// In the order kInVar to kTempVar, so that kStatVar - kInVar = 3 picks kSectionStat.
// DeleteVariable also searches the sections in this order.
constexpr int kSections[] = {CPymTools::kSectionIn, CPymTools::kSectionOut, CPymTools::kSectionInOut,
                             CPymTools::kSectionStat, CPymTools::kSectionTemp};

// View kinds the commands switch the block window to.
constexpr int kOverView = 1, kSingleView = 2;

// The comment of a variable the script adds.
constexpr const char* kVariableComment = "Skript";

// rfind with start position 0 can match only at the beginning, so the rest of the text is not
// searched.
bool LineBegins(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string TrimLeft(const std::string& text) {
  // Only blanks are skipped here; a leading tab stays, and a command line that starts with one
  // matches no word.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return text.substr(i);
}

std::string Trim(const std::string& text) {
  // The right end loses any white space, including the "\r\n" of a line, while the left end loses
  // blanks only.
  std::string out = TrimLeft(text);
  while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
  return out;
}

// The tokens of an argument text, separated by blanks.
std::vector<std::string> Tokens(const std::string& text) {
  // Runs of blanks count as one separator and give no empty tokens: "  S12  N M0.0" becomes "S12",
  // "N", "M0.0". A tab or line end is not a separator and stays in its token.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    const std::size_t end = text.find(' ', i);
    out.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end == std::string::npos ? text.size() : end;
  }
  return out;
}

std::string Format(const char* format, const std::string& text) {
  std::string out;
  const std::string f = format;
  // Only the first "%s" is replaced, by plain joining and not by printf, so percent signs in the
  // script's text have no effect. A format without "%s" comes back unchanged.
  const std::size_t at = f.find("%s");
  return at == std::string::npos ? f : f.substr(0, at) + text + f.substr(at + 2);
}

std::string Format(const char* format, int number) { return Format(format, std::to_string(number)); }

// The largest step, transition and data block number a script names.
constexpr long kMaxScriptNumber = 65535;

// A decimal number of 0 to kMaxScriptNumber, digits only; -1 for anything
// else (no digits, other characters, too large).
long ScriptNumber(std::string_view text) {
  long value = 0;
  // from_chars skips no blanks and accepts no plus sign, and it reports a value too large for long
  // through ec instead of wrapping.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Comparing end with the text's end rejects trailing characters such as "12a". The digit test on
  // the first character is needed for "-0", which parses to 0 and would pass the range test. The
  // empty test comes first, so text[0] is read only when it exists.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxScriptNumber ||
      !std::isdigit(static_cast<unsigned char>(text[0])))
    return -1;
  return value;
}

// A number token "S12" / "T3" (`letter` either case); -1 when it is not one.
int NumberAfter(const std::string& token, char letter) {
  // Only the token's letter is raised to upper case, so `letter` must be passed in upper case.
  // "t3" with 'T' gives 3; "S" alone leaves no digits and gives -1.
  if (token.empty() || std::toupper(static_cast<unsigned char>(token[0])) != letter) return -1;
  return static_cast<int>(ScriptNumber(std::string_view(token).substr(1)));
}

}  // namespace

// ---- logging ------------------------------------------------------------------------

std::string CPymTools::LogPath() {
  const std::string host = CTqApp::GetHostPath();
  // An empty path tells Append that there is no place for the log, instead of building a path from
  // the file system root.
  if (host.empty()) return {};
  std::string folder = host;
  if (folder.back() != '/') folder += '/';
  return folder + "Z9tmp/TqPym.log";
}

void CPymTools::Append(const std::string& text) {
  const std::string path = LogPath();
  // Stays -1 both when the host folder is unknown and when the file can't be opened, so one test
  // below covers both cases.
  int fd = -1;
  if (!path.empty()) {
    // The folder is made when missing; the log is the user's only.
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    // The result of mkdir is not needed: it fails when the folder already exists, and a folder
    // that is really missing makes this open fail. O_APPEND puts each text behind what the file
    // already holds.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    m_windows.MessageBox(
        Format("Datei \"%s\" konnte nicht geöffnet werden!", path.empty() ? "Z9tmp/TqPym.log" : path));
    return;
  }
  int err = 0;
  tk::WriteAll(fd, text, err);
  ::close(fd);
}

void CPymTools::LogError(const std::string& text) { Append("ERROR: " + text + "\r\n"); }

void CPymTools::LogMessages(CTqDoc& doc) {
  CCompileMessageList& list = doc.GetMessageList();
  // The trace buffer is walked by one index over errors and warnings together, so the loop must
  // run to the sum of both counts, although only errors are logged.
  const int count = list.GetErrorCount() + list.GetWarningCount();
  if (count == 0) return;
  std::string lines;
  const std::string parent = doc.GetLink() ? doc.GetLink()->GetParentPath() : std::string();
  HAUTTRACE buffer = list.GetTraceBuffer();
  for (int i = 0; i < count; ++i) {
    HAUTENTRY entry = buffer ? AUTGetTraceEntry(buffer, i) : nullptr;
    if (!entry) continue;
    const int group = AUTGetTraceErrGroup(entry);
    char text[2048] = {};
    // The text is copied into a local buffer because the entry is released before the text is
    // used. A failed read leaves an empty text, and the last byte is forced to zero so the string
    // always ends.
    if (AUTGetTraceText(entry, text, static_cast<int>(sizeof text)) < 0) text[0] = '\0';
    text[sizeof text - 1] = '\0';
    AUTReleaseTraceEntry(entry);
    if (group == 1) lines += parent + ": ERROR: " + text + "\r\n";
  }
  // All lines are collected first and written in one go, so the log file is opened once, and not
  // at all when no entry belongs to group 1.
  if (!lines.empty()) Append(lines);
}

// ---- tables ---------------------------------------------------------------------------

int CPymTools::TypeCode(const std::string& type, bool* known) {
  if (known) *known = true;
  // A missing type counts as known, so AddVariable logs no type error for a command that gives
  // only a name.
  if (type.empty()) return 0;
  static constexpr const char* kPrefixes[] = {"BOOL", "BYTE", "CHAR", "WORD", "INT",  "DWORD",
                                              "DINT", "REAL", "DATE", "TOD",  "TIME", "Y4TIME"};
  std::string upper = type;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The code is the table position plus one, since 0 means no type: "Int" becomes "INT" at index 4
  // and gives 5. Only the beginning is compared, so "INTxyz" gives 5 too.
  for (std::size_t i = 0; i < std::size(kPrefixes); ++i)
    if (LineBegins(upper, kPrefixes[i])) return static_cast<int>(i) + 1;
  if (known) *known = false;
  return 0;
}

long CPymTools::MessageUseCode(const std::string& kind) {
  // The comparison is exact and case-sensitive, so "sfc52" gives 0 and SetMessages reports it as
  // unknown.
  if (kind == "NONE") return 240;
  if (kind == "SFC52") return 245;
  if (kind == "SFC52S") return 246;
  if (kind == "SFC18") return 241;
  if (kind == "SFC17") return 242;
  return 0;
}

bool CPymTools::MessageUseMeans(long value, long code) {
  // 240 has to match exactly. The other kinds are tested for contained bits, which would also
  // accept larger values.
  if (code == 240) return value == 240;
  const bool codeForm = value >= 0xF0 && value <= 0xFF;
  // True when all the given bits are set, whatever else is set. In bit form one value can
  // therefore mean several kinds: 0x505 contains 0x101 and 0x404, so it satisfies both 245 and
  // 241.
  auto all = [value](long bits) { return (value & bits) == bits; };
  switch (code) {
    case 245:
      return codeForm ? all(0xF5) : all(0x100 | 0x1);
    case 246:
      return codeForm ? all(0xF6) : all(0x80 | 0x8000);
    case 241:
      return codeForm ? all(0xF1) : all(0x400 | 0x4);
    case 242:
      return codeForm ? all(0xF2) : all(0x200 | 0x2);
    default:
      return false;
  }
}

// ---- the interpreter ----------------------------------------------------------------

int CPymTools::Execute(CTqDoc* doc, const std::string& given) {
  const std::string line = TrimLeft(given);
  int command = -1;
  for (std::size_t i = 0; i < std::size(kWords); ++i)
    if (LineBegins(line, kWords[i])) {
      command = static_cast<int>(i);
      break;
    }
  if (command < 0) {
    // An unknown command is reported through CTqError and not in the log, and the 0 leaves the
    // document open.
    CTqError(kMsgUnknownCommand, 0, line, "", 3);
    return 0;
  }
  // Everything behind the word, including the blank that usually follows. No blank is required:
  // "Tq_GENERATE_DB12" leaves "12" as its argument.
  const std::string args = line.substr(std::string(kWords[command]).size());
  static constexpr int kQuiet[] = {kGenerateSource, kFindReplaceSave, kFindReplaceEdit,  kGenerateDB,
                                   kInsertAction,   kInsertContact,   kInsertNegContact, kInsertCompare,
                                   kInsertFupAnd,   kInsertFupOr,     kInsertFupCompare, kDeleteVar};
  // Set before the document is tested, so these commands switch quiet mode on even when doc is
  // null. It is still on when Execute returns.
  if (std::find(std::begin(kQuiet), std::end(kQuiet), command) != std::end(kQuiet))
    SetAutomationQuietMode(true);

  // Command 10 needs no document; every other does nothing without one.
  if (command == kClose) return 1;
  // Together with kClose, which has already returned, these are the commands after which the
  // caller closes the document. The answer is fixed before the command runs, so a failure in it
  // does not change the result.
  const int closes[] = {kGenerateSource, kFindReplaceSave, kGenerateDB, kSaveClose};
  const int result = std::find(std::begin(closes), std::end(closes), command) != std::end(closes) ? 1 : 0;
  if (!doc) return result;

  switch (command) {
    case kGenerateSource:
      return GenerateSource(*doc);
    case kFindReplaceSave:
      // The replacing must come before the saving, or the saved state would lack the new texts.
      // The save also follows when no window took the replace request.
      FindReplace(*doc, args);
      SaveOpen(*doc);
      break;
    case kFindReplaceEdit:
      FindReplace(*doc, args);
      break;
    case kStatus:
    case kSwitchStatus:
      doc->OnToggleMonitorCommand();
      break;
    case kGenerateDB: {
      CBlockLink* link = doc->GetLink();
      // A missing argument gives -1 and "0" gives 0; both are refused below. What remains is 1 to
      // 65535, which fits into a WORD without loss.
      const long number = Tokens(args).empty() ? -1 : ScriptNumber(Tokens(args)[0]);
      if (!link || number <= 0) {
        LogError(Format("Tq_GENERATE_DB: keine gültige DB-Nummer: %s", args));
        break;
      }
      if (!link->CreateInstanceDB(*doc, static_cast<WORD>(number)))
        LogError(Format("Tq_GENERATE_DB: DB%s wurde nicht erzeugt", static_cast<int>(number)));
      break;
    }
    case kInsertStep:
      if (!m_windows.RunViewCommand(*doc, kOverView, kCmdInsertStep))
        LogError("Tq_INSERT_STEP: kein Blockfenster mit Übersicht");
      break;
    case kDeleteObject:
      if (!m_windows.RunViewCommand(*doc, 0, kCmdDelete)) LogError("Tq_DELETE_OBJECT: keine Ansicht");
      break;
    case kSaveOpen:
    case kSaveClose:
      // Both commands save in the same way; only the result worked out above tells the caller
      // whether to close.
      SaveOpen(*doc);
      break;
    case kUndo:
      doc->OnEditUndo();
      break;
    case kRedo:
      doc->OnEditRedo();
      break;
    case kKop:
      doc->SetConditionLanguage(2);
      break;
    case kFup:
      doc->SetConditionLanguage(1);
      break;
    case kInsertAction:
      InsertAction(*doc, args);
      break;
    case kInsertContact:
    case kInsertNegContact:
    case kInsertCompare:
    case kInsertFupAnd:
    case kInsertFupOr:
    case kInsertFupCompare: {
      // In the order kInsertContact to kInsertFupCompare: kInsertCompare - kInsertContact = 2
      // picks kCmdCompare.
      static constexpr unsigned kElementCommands[] = {kCmdContact, kCmdNegContact, kCmdCompare,
                                                      kCmdFupAnd,  kCmdFupOr,      kCmdFupCompare};
      InsertCondition(*doc, kElementCommands[command - kInsertContact], args);
      break;
    }
    case kInVar:
    case kOutVar:
    case kInOutVar:
    case kStatVar:
    case kTempVar:
      AddVariable(*doc, kSections[command - kInVar], args);
      break;
    case kDeleteVar:
      DeleteVariable(*doc, args);
      break;
    case kEditClose:
      if (!m_windows.EndViewEdit(*doc)) LogError("Tq_EDIT_CLOSE: keine Ansicht");
      break;
    case kSelect:
      Select(*doc, args);
      break;
    case kMessages:
      SetMessages(*doc, Trim(args));
      break;
    default:
      break;
  }
  return result;
}

int CPymTools::GenerateSource(CTqDoc& doc) {
  // A failed write is only logged; the caller is told to close the document either way.
  if (!doc.WriteNewSource()) LogError("Tq_GENERATE_SOURCE: die Quelle wurde nicht geschrieben");
  return 1;
}

void CPymTools::FindReplace(CTqDoc& doc, const std::string& args) {
  const std::vector<std::string> tokens = Tokens(args);
  const std::string find = tokens.empty() ? std::string() : tokens[0];
  std::string replace;
  if (tokens.size() > 1) {
    // The replacement is the whole rest of the line, so it may contain blanks: " old new text"
    // finds "old" and replaces it with "new text". Only blanks stand before the first token, so
    // the first hit of `find` is that token itself. With one token the replacement stays empty.
    const std::size_t at = args.find(find) + find.size();
    replace = Trim(args.substr(at));
  }
  if (!m_windows.FindReplace(doc, find, replace)) LogError("Tq_FIND_REPLACE: kein Blockfenster");
}

void CPymTools::SaveOpen(CTqDoc& doc) {
  // A document in source form is turned into its block by GenerateSource; any other is saved as it
  // is.
  if (doc.IsSource())
    doc.GenerateSource();
  else
    doc.Save();
}

int CPymTools::LeadingNumber(const std::vector<std::string>& tokens, char letter, const char* missing) {
  // Three outcomes: "S12" gives 12, "S70000" is logged as invalid and gives -1, and a token
  // without the letter, or the letter alone, logs `missing` and gives 0. Callers stop only on a
  // negative value, so after 0 they go on and look for number 0.
  const int number = tokens.empty() ? -1 : NumberAfter(tokens[0], letter);
  if (number >= 0) return number;
  // A number that is no number, or too large, is named as it was written.
  if (!tokens.empty() && tokens[0].size() > 1 && std::toupper(static_cast<unsigned char>(tokens[0][0])) == letter) {
    LogError(Format("ungültige Nummer \"%s\"", tokens[0]));
    return -1;
  }
  LogError(missing);
  return 0;
}

void CPymTools::InsertAction(CTqDoc& doc, const std::string& args) {
  const std::vector<std::string> tokens = Tokens(args);
  const int step = LeadingNumber(tokens, 'S', "Keinen Schritt gefunden!");
  if (step < 0) return;
  if (tokens.size() < 2) {
    LogError("Keine Aktion gefunden!");
    return;
  }
  if (tokens.size() < 3) return;  // no operand
  const std::string& qualifier = tokens[1];
  const std::string& operand = tokens[2];
  std::string second;
  // The tokens behind the operand are joined again with single blanks, so a second operand may
  // consist of several words, but runs of blanks in it shrink to one.
  for (std::size_t i = 3; i < tokens.size(); ++i) second += (second.empty() ? "" : " ") + tokens[i];

  CBlock* block = doc.GetBlock();
  // The first argument of FindNode selects the kind of node: 0 for a step here, 1 for a transition
  // in InsertCondition.
  CLObject* found = block ? block->FindNode(0, step) : nullptr;
  if (!found) {
    LogError(Format("Schrittnummer %s konnte nicht gefunden werden!", step));
    return;
  }
  auto* node = dynamic_cast<CStep*>(found);
  CActList* list = node ? node->GetActList() : nullptr;
  const int before = list ? list->GetCount() : 0;
  // The existing items are remembered by address to recognise the new one later, wherever the view
  // puts it. The pointers are only compared, never followed.
  std::vector<CActItem*> old;
  for (int i = 0; i < before; ++i) old.push_back(list->GetAt(i));
  // The line goes behind the step's last action, or first into its list.
  CLObject* place = before > 0 ? static_cast<CLObject*>(list->GetAt(before - 1)) : list;
  // The order counts: the step is shown, then the place in it is selected, then the insert command
  // acts on that selection. The first call that fails ends the chain, so nothing is inserted at an
  // old selection.
  if (!m_windows.ShowNumber(doc, kSingleView, true, step) ||
      !m_windows.SelectObject(doc, kSingleView, place) ||
      !m_windows.RunViewCommand(doc, kSingleView, kCmdInsertAction)) {
    LogError("Tq_INSERT_ACTION: keine Einzelkettenansicht");
    return;
  }
  if (list && list->GetCount() == before) {
    // In the tool mode the command only armed its tool: the line goes in
    // the direct mode, and the tool mode comes back.
    m_windows.RunViewCommand(doc, kSingleView, kCmdEditModeDirect);
    m_windows.RunViewCommand(doc, kSingleView, kCmdInsertAction);
    m_windows.RunViewCommand(doc, kSingleView, kCmdEditModeTool);
  }
  // Only a new, empty line takes the texts: an existing action is never
  // overwritten.
  CActItem* item = nullptr;
  // Exactly one more item must have appeared; with any other count it would not be certain which
  // line belongs to this command.
  if (list && list->GetCount() == before + 1)
    for (int i = 0; i < list->GetCount() && !item; ++i)
      if (std::find(old.begin(), old.end(), list->GetAt(i)) == old.end()) item = list->GetAt(i);
  if (!item || !item->GetOperator().GetText().empty()) {
    LogError("Tq_INSERT_ACTION: keine neue Aktion");
    return;
  }
  item->SetText(qualifier);
  item->SetOperand1(operand);
  if (!second.empty()) item->SetOperand2(second);
  // The views show the line's new texts.
  doc.UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
}

void CPymTools::InsertCondition(CTqDoc& doc, unsigned command, const std::string& args) {
  const std::vector<std::string> tokens = Tokens(args);
  const int transition = LeadingNumber(tokens, 'T', "Keinen Transition gefunden!");
  if (transition < 0) return;
  if (tokens.size() < 2) {
    LogError("Fehler in der Bedingung!");
    return;
  }
  const std::string& operand = tokens[1];
  std::string second;
  for (std::size_t i = 2; i < tokens.size(); ++i) second += (second.empty() ? "" : " ") + tokens[i];
  // The function block diagram commands need language 1 and the ladder ones language 2, the same
  // codes that Tq_FUP and Tq_KOP set. The language is changed before the transition is looked up,
  // so it stays changed even if that number doesn't exist.
  const bool fbd = command == kCmdFupAnd || command == kCmdFupOr || command == kCmdFupCompare;
  doc.SetConditionLanguage(fbd ? 1 : 2);
  CBlock* block = doc.GetBlock();
  auto* node = block ? dynamic_cast<CTransition*>(block->FindNode(1, transition)) : nullptr;
  if (!node) {
    LogError(Format("Transitionsnummer %s konnte nicht gefunden werden!", transition));
    return;
  }
  if (!m_windows.ShowNumber(doc, kSingleView, false, transition) || !node->GetCondition()) {
    LogError("Tq_INSERT: keine Einzelkettenansicht");
    return;
  }
  ComPtr<IUnknown> element;
  const int position = m_windows.InsertConditionElement(doc, node->GetCondition(), command, element);
  // Here -1 is the good result: any other position, or a missing element, counts as refused at
  // that place.
  if (position != -1 || !element) {
    LogError(Format("Bedingung \"%s\" kann an dieser Stelle nicht eingefügt werden!", operand));
    return;
  }
  if (!WriteElementOperands(command, element.Get(), operand, second)) {
    LogError("Unbekannte Bedingung!");
    return;
  }
  doc.UpdateAllViewsAndObservers(nullptr, kHintAll, nullptr);
}

bool CPymTools::WriteElementOperands(unsigned command, IUnknown* element, const std::string& operand,
                                     const std::string& second) {
  using namespace pel2;
  // The text of an operand element.
  const auto write = [](ICondElement* target, const std::string& text) {
    // The result of QueryInterface is not tested; a pointer that is still null shows that the
    // interface is not there. The same pattern is used for each interface below.
    ComPtr<ICondOperand> op;
    if (target) target->QueryInterface(ICondOperand::iid, op.PutVoid());
    return op && SUCCEEDED(op->put_Text(tk::com::Bstr(text)));
  };
  if (command == kCmdContact || command == kCmdNegContact) {
    ComPtr<ICondContact> contact;
    element->QueryInterface(ICondContact::iid, contact.PutVoid());
    ComPtr<ICondElement> target;
    return contact && SUCCEEDED(contact->get_ContactOperand(&target)) && write(target.Get(), operand);
  }
  if (command == kCmdCompare || command == kCmdFupCompare) {
    ComPtr<ICondOperandList> compare;
    element->QueryInterface(ICondOperandList::iid, compare.PutVoid());
    ComPtr<ICondElement> first, other;
    if (!compare || FAILED(compare->get_FirstInput(&first)) || !write(first.Get(), operand)) return false;
    // The first operand is required. An empty second one leaves the second input as the insert
    // command made it and still counts as success.
    return second.empty() || (SUCCEEDED(compare->get_SecondInput(&other)) && write(other.Get(), second));
  }
  if (command == kCmdFupAnd || command == kCmdFupOr) {
    ComPtr<ICondFupNavigator> box;
    element->QueryInterface(ICondFupNavigator::iid, box.PutVoid());
    ComPtr<ICondInputs> inputs;
    ComPtr<ICondElement> input, target;
    // Only input 1 of the box gets the operand; its other inputs are left alone. Each step depends
    // on the object from the step before, so the chain stops at the first failure.
    if (!box || FAILED(box->get_Inputs(&inputs)) || !inputs || FAILED(inputs->get_Item(1, &input)) || !input)
      return false;
    ComPtr<ICondFupConnect> connect;
    input->QueryInterface(ICondFupConnect::iid, connect.PutVoid());
    return connect && SUCCEEDED(connect->get_InputOperand(&target)) && write(target.Get(), operand);
  }
  return false;
}

ComPtr<IIfxItem> CPymTools::InterfaceRoot(CTqDoc& doc) {
  ComPtr<IIfxEditor> editor = doc.GetInterface();
  ComPtr<IIfxItem> root;
  // The error is logged here, so callers only need to return when they get null.
  if (!editor || FAILED(editor->get_RootItem(&root)) || !root) {
    LogError("Keine Schnittstelle vorhanden!");
    return {};
  }
  return root;
}

void CPymTools::AddVariable(CTqDoc& doc, int section, const std::string& args) {
  const std::vector<std::string> tokens = Tokens(args);
  ComPtr<IIfxItem> root = InterfaceRoot(doc);
  if (!root) return;
  const std::string name = tokens.empty() ? std::string() : tokens[0];
  const std::string type = tokens.size() > 1 ? tokens[1] : std::string();
  bool known = true;
  const int code = TypeCode(type, &known);
  // An unknown type is logged but does not stop the insert: the code is then 0 and the variable is
  // still added.
  if (!known) LogError(Format("Unbekannter Typ: %s", type));
  ComPtr<IIfxItem> sectionItem = ifx_items::FirstOfKind(root.Get(), section);
  ComPtr<IIfxItem> added;
  if (sectionItem && !name.empty()) {
    // The type is written as the text belonging to its code, not as the script spelled it. Without
    // such a text the variable becomes a BOOL.
    const char* text = ifx_items::TypeTextOfCode(code);
    added = ifx_items::AppendChild(sectionItem.Get(), name, text ? Variant(text) : Variant(IFX_KIND_BOOL));
    if (added) added->put_Comment(tk::com::Bstr(kVariableComment));
  }
  // Covers a missing name, a block without this section and a refused insert alike.
  if (!added) LogError(Format("Variable \"%s\" konnte nicht eingefügt werden", name));
}

void CPymTools::DeleteVariable(CTqDoc& doc, const std::string& args) {
  // The whole trimmed argument is the name, so blanks inside it are part of the name and are not
  // split off.
  const std::string name = Trim(args);
  ComPtr<IIfxItem> root = InterfaceRoot(doc);
  if (!root) return;
  for (int section : kSections) {
    ComPtr<IIfxItem> sectionItem = ifx_items::FirstOfKind(root.Get(), section);
    if (!sectionItem) continue;
    for (const ComPtr<IIfxItem>& child : ifx_items::ChildrenOf(sectionItem.Get()))
      if (ifx_items::SameName(ifx_items::NameOf(child.Get()), name)) {
        // Returning at once ends the walk over the children as soon as one is gone. Only the first
        // match goes; a variable of the same name in a later section stays. A name found in no
        // section is not logged.
        ifx_items::DeleteChild(sectionItem.Get(), child.Get());
        return;
      }
  }
}

void CPymTools::Select(CTqDoc& doc, const std::string& args) {
  const std::string what = TrimLeft(args);
  const char first =
      what.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
  if (first != 'S' && first != 'T') {
    LogError(Format("unbekanntes Objekt: \"%s\"", what));
    return;
  }
  // "s12" gives first = 'S' and number 12. Only the first token is read, so text behind it is
  // ignored. `first` is already upper case, as NumberAfter requires.
  const int number = NumberAfter(Tokens(what).empty() ? what : Tokens(what)[0], first);
  if (number < 0) {
    LogError(Format("Tq_SELECT: ungültige Nummer \"%s\"", what));
    return;
  }
  // View kind 0 is neither the overview nor the single view, so the command doesn't ask for one of
  // them.
  if (!m_windows.ShowNumber(doc, 0, first == 'S', number))
    LogError(Format("Tq_SELECT: %s nicht gezeigt", what));
}

void CPymTools::SetMessages(CTqDoc& doc, const std::string& kind) {
  const long code = MessageUseCode(kind);
  if (code == 0) {
    LogError(Format("Tq_MESSAGES: unbekannte Meldungsart \"%s\"", kind));
    return;
  }
  CBlock* block = doc.GetBlock();
  if (!block) return;
  CCompilerSettings& settings = block->GetSettings();
  // A setting that already means the kind is kept in its present form and no change is counted.
  // With 0x101 stored, "SFC52" changes nothing, while "SFC17" replaces it with 242.
  if (MessageUseMeans(settings.messageUse, code)) return;
  settings.messageUse = code;
  doc.AddCompilerSettingChanges(1);
}
