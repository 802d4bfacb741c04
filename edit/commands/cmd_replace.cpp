/*
 * Replaces text found by a search in the model's objects, through commands that can be undone.
 * CCmdReplaceString copies its object's search cursor when it is made; Do, Undo and Redo then all
 * rewrite the text at that position through Apply, Undo with the two texts swapped. CCmdReplaceAll
 * runs the whole search in its constructor, keeps one such command for each hit and runs them with
 * a null list, so that the refresh comes once at the end. RunReplaceAll builds that command and
 * hands it over for execution only when something was found.
 */
#include "edit/commands/cmd_replace.h"

#include <cstdlib>
#include <utility>

#include "edit/commands/undo_manager.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/comment.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/model_doc.h"
#include "model/node.h"
#include "model/object.h"
#include "model/step.h"
#include "model/text_search.h"
#include "model/tq_view.h"
#include "model/view_hints.h"
#include "platform/base/codepage.h"

namespace {

constexpr UINT kNameReplaceString = 32918;
constexpr UINT kNameReplaceAll = 32917;
constexpr UINT kStatusReplaced = 50121;

// Search positions count characters, not bytes, so the texts are cut as code points: in "Öl an"
// the "an" stands at position 3, although the Ö takes two bytes. DecodeUtf8 moves pos on, which is
// what ends the loop.
std::u32string Decode(const std::string& utf8) {
  std::u32string out;
  for (size_t pos = 0; pos < utf8.size();) out.push_back(tk::DecodeUtf8(utf8, pos));
  return out;
}

std::string Encode(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) tk::AppendUtf8(out, c);
  return out;
}

IReplaceDocument* ReplaceDocumentOf(CModelDoc* doc) { return dynamic_cast<IReplaceDocument*>(doc); }

// The step whose operand tables cover the object: the owner node, a
// transition replaced by the step above it; null for other owners.
CStep* OwnerStep(CLObject* object) {
  CNode* node = object ? object->GetOwnerNode() : nullptr;
  if (node && node->GetType() == kTypeTransition) node = node->FindPrevStep();
  return node && node->GetType() == kTypeStep ? static_cast<CStep*>(node) : nullptr;
}

}  // namespace

namespace {

// ReplaceAtPosition, also handing out the part that was taken out (empty
// when nothing was replaced).
std::string ReplaceAt(const std::string& text, int position, const std::string& take, const std::string& put,
                      int matchCase, std::string* takenOut) {
  if (takenOut) takenOut->clear();
  const std::u32string wide = Decode(text);
  // A position equal to the length is allowed. Undo needs it when a text at the end was replaced
  // by nothing: "Motor an" without " an" is "Motor", and position 5 with an empty take puts " an"
  // back.
  if (position < 0 || static_cast<size_t>(position) > wide.size()) return text;
  const size_t length = Decode(take).size();
  const std::u32string_view all(wide);
  const std::string part = Encode(all.substr(static_cast<size_t>(position), length));
  // The part must still be the text to take out. If the text has changed since the search, it
  // comes back as it was instead of being cut at the wrong place.
  const bool same = part == take || (!matchCase && tk::AnsiUpper(part) == tk::AnsiUpper(take));
  if (!same) return text;
  if (takenOut) *takenOut = part;
  const size_t behind = std::min(wide.size(), static_cast<size_t>(position) + length);
  // Taking "an" at position 6 of "Motor an" and putting "aus" joins "Motor ", "aus" and the empty
  // rest behind position 8.
  return Encode(all.substr(0, static_cast<size_t>(position))) + put + Encode(all.substr(behind));
}

}  // namespace

std::string ReplaceAtPosition(const std::string& text, int position, const std::string& take, const std::string& put,
                              int matchCase) {
  return ReplaceAt(text, position, take, put, matchCase, nullptr);
}

// ---- CCmdReplaceString ------------------------------------------------------------

CCmdReplaceString::CCmdReplaceString(CModelDoc* doc, std::string searchText, std::string replaceText,
                                     CLObject* object, int textVariant, int matchCase, int keepSearchPosition)
    : CTqCommand(doc),
      m_search(std::move(searchText)),
      m_replace(std::move(replaceText)),
      m_object(object),
      m_variant(textVariant),
      m_matchCase(matchCase),
      m_keepPosition(keepSearchPosition) {
  if (!m_object) return;
  // Field and position are copied now because the cursor belongs to the object and moves on with
  // the next find; the command must keep meaning this occurrence.
  m_field = m_object->m_searchField;
  m_position = m_object->m_searchChar;
  if (m_object->GetType() == kTypeStepComment) {
    // The search counts behind the comment's title, which ends at the
    // first at sign.
    std::string text;
    if (m_object->GetSearchText(m_field, text, m_variant)) {
      // With the text "S1@Halt" the at sign is at 2, so a search position of 0 becomes 3, the H.
      // Without an at sign the position holds as it is.
      const std::u32string wide = Decode(text);
      const size_t at = wide.find(U'@');
      if (at != std::u32string::npos) m_position += static_cast<int>(at) + 1;
    }
  }
}

std::string CCmdReplaceString::GetName() { return ResourceText(kNameReplaceString, "Ersetzen"); }

// The return value only says that the write was tried; whether the object accepted the new text
// goes to taken. Do needs that answer to decide if the command counts as run, while Undo and Redo
// pass null for it. Only Do sets moveCursor.
bool CCmdReplaceString::Apply(const std::string& take, const std::string& put, bool moveCursor, BOOL* taken) {
  if (!m_object) return false;
  std::string text;
  if (!m_object->GetSearchText(m_field, text, m_variant)) return false;
  if (IReplaceDocument* host = ReplaceDocumentOf(GetDocument()))
    if (!host->FinishViewEdits(0)) return false;
  std::string part;
  const std::string result = ReplaceAt(text, m_position, take, put, m_matchCase, &part);
  // Without match case, a search for "motor" may take out "Motor"; this spelling is kept, so that
  // Undo can restore it and Redo can find it again.
  if (moveCursor && !part.empty()) m_original = part;
  if (moveCursor && !m_keepPosition)
    m_object->m_searchChar +=
        std::abs(static_cast<int>(Decode(put).size()) - static_cast<int>(Decode(take).size()));
  const BOOL ok = m_object->ReplaceSearchText(m_field, result);
  if (taken) *taken = ok;
  return true;
}

// Books the change under the kind of object that holds the text, with +1 for Do and Redo and -1
// for Undo, so that the counts balance. The first matching cast decides.
void CCmdReplaceString::CountChange(int delta) {
  ICmdDocument* doc = GetCmdDocument();
  if (!doc || !m_object) return;
  // Stays negative for an object of none of these kinds, or a CKop in another role; then nothing
  // is counted.
  int kind = -1;
  if (dynamic_cast<CNode*>(m_object)) {
    kind = kCmdChangeStructure;
  } else if (dynamic_cast<CBlockComment*>(m_object)) {
    kind = kCmdChangeBlockComment;
  } else if (dynamic_cast<CStepComment*>(m_object)) {
    kind = kCmdChangeStepComment;
  } else if (dynamic_cast<CActItem*>(m_object)) {
    kind = kCmdChangeAction;
  } else if (auto* kop = dynamic_cast<CKop*>(m_object)) {
    switch (kop->GetRole()) {
      case kKopSupervision: kind = kCmdChangeSupervision; break;
      case kKopInterlock: kind = kCmdChangeInterlock; break;
      case kKopTransition: kind = kCmdChangeTransition; break;
      case kKopPermanent: kind = kCmdChangePermanentContent; break;
      default: break;
    }
  } else if (dynamic_cast<CFunctionCall*>(m_object)) {
    kind = kCmdChangePermanentContent;
  }
  if (kind < 0) return;
  // A replacement never marks the block as needing a recompile.
  IReplaceDocument* host = ReplaceDocumentOf(GetDocument());
  // Read before AddChanges and written back after it, so that a flag already set stays set and one
  // not set is not left set by the count.
  const bool recompile = host && host->IsRecompileNeeded();
  AddChanges(static_cast<CmdChangeKind>(kind), delta);
  if (host) host->SetRecompileNeeded(recompile);
}

// Called only when the command got a list. As a member of CCmdReplaceAll it gets null, and the
// outer command refreshes for all members together.
void CCmdReplaceString::Refresh() {
  ICmdDocument* doc = GetCmdDocument();
  if (HasRun() && doc && dynamic_cast<CNode*>(m_object)) doc->StartCmdCheck(1, 0);
  if (m_object && m_object->GetOwnerNode()) {
    // A text inside a step or a transition touches only the operand tables of the step found by
    // OwnerStep; under another owner, the tables of the whole block are brought up to date. An
    // object without an owner node updates neither.
    if (CStep* step = OwnerStep(m_object)) {
      step->UpdateOperandTables(GetDocument(), TRUE);
    } else if (CModelDoc* model = GetDocument()) {
      if (CBlock* block = model->GetBlock()) block->UpdateOperandTables(model);
    }
  }
  if (IReplaceDocument* host = ReplaceDocumentOf(GetDocument()))
    host->UpdateAllViewsAndObservers(kHintNewModel);
  else if (CModelDoc* model = GetDocument())
    model->Services().Notices().UpdateAllViews();
}

// Answers 0 when the text could not be read, a view kept its edit or the object refused the new
// text. In the last case the base class's Do is skipped and no change is counted, but the views
// are still refreshed.
int CCmdReplaceString::Do(CCmdList* list) {
  BOOL taken = FALSE;
  if (!Apply(m_search, m_replace, true, &taken)) return 0;
  int result = 0;
  if (taken) {
    CountChange(1);
    SetHasRun(1);
    result = CTqCommand::Do(list);
  } else {
    SetHasRun(0);
  }
  if (list) Refresh();
  return result;
}

void CCmdReplaceString::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // The text that stood there goes back, in its own case (without match
  // case it may differ from the search text).
  if (!Apply(m_replace, m_original.empty() ? m_search : m_original, false, nullptr)) return;
  CountChange(-1);
  CTqCommand::Undo(list);
  if (list) Refresh();
}

// Looks for the original spelling first, because that is what Undo put back; with the search text
// alone, a match could fail on case.
void CCmdReplaceString::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  if (!Apply(m_original.empty() ? m_search : m_original, m_replace, false, nullptr)) return;
  CountChange(1);
  CTqCommand::Redo(list);
  if (list) Refresh();
}

// ---- CCmdReplaceAll ---------------------------------------------------------------

CCmdReplaceAll::CCmdReplaceAll(CModelDoc* doc, ITqView* view, const std::string& searchText,
                               const std::string& replaceText, DWORD scope, int matchCase, int wholeWord,
                               int textVariant)
    : CTqCommand(doc), m_members(0, doc) {
  CTextSearch search(doc);
  search.SetScope(scope);
  search.SetMatchCase(matchCase ? TRUE : FALSE);
  search.SetWholeWord(wholeWord ? TRUE : FALSE);
  search.SetVariant(textVariant);
  search.Attach(view);
  search.SetPattern(searchText);
  CLObject* object = nullptr;
  // Every found occurrence moves the search on; the search ends, at the
  // latest, when it is back at its start.
  while (search.FindNext(object) == kSearchFound && object) {
    // The new command reads the object's search cursor in its constructor, so it must be made
    // before the next FindNext moves that cursor.
    m_members.AddCommand(std::make_unique<CCmdReplaceString>(doc, searchText, replaceText, object, textVariant,
                                                             matchCase, 0));
    ++m_count;
    // The sets hold a condition or step once, however many hits it contains, so Refresh handles it
    // a single time.
    if (object->GetType() == kTypeCondition) m_conditions.insert(static_cast<CKop*>(object));
    if (CStep* step = OwnerStep(object)) m_steps.insert(step);
  }
}

std::string CCmdReplaceAll::GetName() { return ResourceText(kNameReplaceAll, "alles Ersetzen"); }

// Runs after Do, Undo and Redo alike, since each of them changes the texts that the conditions and
// operand tables are built from.
void CCmdReplaceAll::Refresh() {
  for (CKop* kop : m_conditions) kop->PutCompif();
  for (CStep* step : m_steps) step->UpdateOperandTables(GetDocument(), TRUE);
  if (ICmdDocument* doc = GetCmdDocument()) doc->StartCmdCheck(GetBackgroundCheck() ? 0 : 1, 0);
  // The members run without their own refresh: the views learn of the new
  // texts here, once for all of them.
  if (IReplaceDocument* host = ReplaceDocumentOf(GetDocument()))
    host->UpdateAllViewsAndObservers(kHintNewModel);
  else if (CModelDoc* model = GetDocument())
    model->Services().Notices().UpdateAllViews();
}

// Replacing "a" by "xyz" in "a b a" has hits at 0 and 4. With 4 first the text becomes "a b xyz",
// then "xyz b xyz". With 0 first it would be "xyz b a", where position 4 holds the b, and the
// second hit would be missed.
int CCmdReplaceAll::Do(CCmdList* list) {
  // From the head: the later occurrences of one text go first, so the
  // positions of the earlier ones still hold when their turn comes.
  for (size_t i = 0; i < m_members.GetCount(); ++i) m_members.GetAt(i)->Do(nullptr);
  const int result = CTqCommand::Do(list);
  SetHasRun(1);
  Refresh();
  std::string status = ResourceText(kStatusReplaced, "%d");
  // The number is put in by hand, not through a format call, so a resource text without the mark
  // is simply shown as it stands.
  const size_t at = status.find("%d");
  if (at != std::string::npos) status.replace(at, 2, std::to_string(m_count));
  if (IReplaceDocument* host = ReplaceDocumentOf(GetDocument())) host->SetIdleText(status);
  return result;
}

// For "xyz b xyz" the hit at 0 goes back first, giving "a b xyz"; only now does the second "xyz"
// stand at position 4 again, where its command looks for it.
void CCmdReplaceAll::Undo(CCmdList* list) {
  if (!IsDone()) return;
  // Backwards from the tail: each replacement is taken back where the text
  // stood when it was made, before the later occurrences of the same text
  // (replaced first) have their own text back.
  for (size_t i = m_members.GetCount(); i-- > 0;) m_members.GetAt(i)->Undo(nullptr);
  CTqCommand::Undo(list);
  Refresh();
}

// Same order as Do, because the positions start from the same original texts.
void CCmdReplaceAll::Redo(CCmdList* list) {
  if (!CanRedo()) return;
  for (size_t i = 0; i < m_members.GetCount(); ++i) m_members.GetAt(i)->Redo(nullptr);
  CTqCommand::Redo(list);
  Refresh();
}

CReplaceAllResult RunReplaceAll(CModelDoc* doc, ITqView* view, const std::string& searchText,
                                const std::string& replaceText, DWORD scope, int matchCase, int wholeWord,
                                int textVariant) {
  auto command = std::make_unique<CCmdReplaceAll>(doc, view, searchText, replaceText, scope, matchCase, wholeWord,
                                                  textVariant);
  CReplaceAllResult result;
  // Read before the command is moved away below; afterwards the pointer here is empty.
  result.count = command->GetCount();
  // Returning here destroys the command unrun, so a search without a hit leaves no entry in the
  // undo history.
  if (result.count == 0) {
    result.message = kMsgNothingFound;
    return result;
  }
  ICmdDocument* cmdDoc = CmdDocumentOf(doc);
  CExtUndoManager* undo = cmdDoc ? cmdDoc->GetCmdUndoManager() : nullptr;
  RunCommandOwned(std::move(command), undo ? undo->GetCommandList() : nullptr);
  if (result.count == 1) {
    result.message = kMsgReplacedOne;
  } else {
    result.message = kMsgReplacedMany;
    result.parameter = std::to_string(result.count);
  }
  return result;
}
