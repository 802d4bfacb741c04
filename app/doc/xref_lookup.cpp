/*
 * Finds where an operand or a called block is used and opens that place. A visitor is sent to the
 * focused chart object and leaves an operand text, its reference data and a found flag; the jump
 * then builds the list of stored records for that text and either opens the one remaining use or
 * hands over to the host's dialog. The current position is compared with the records as a text of
 * five numbers, so both sides must be formatted alike. The document's own entry points run the
 * same visitor over a view without a selection. A second visitor only extracts the name of the
 * called block.
 */
#include "app/doc/xref_lookup.h"

#include <algorithm>
#include <cstdio>

#include "app/doc/host_verbs.h"
#include "app/doc/tq_doc.h"
#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/edit_window.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/part_detection.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/string_analyser.h"
#include "model/string_tokenizer.h"

namespace {

// Fills a place in the location that the kind of use has no number for; it prints as 4294967295.
constexpr uint32_t kLookupNone = 0xFFFFFFFFu;
constexpr uint32_t kLookupCalleeMark = 50;

// The order is location, position, element, subElement, mark. IsHere formats a stored record
// through this same function, so a changed order or format affects both sides together. Five
// ten-digit numbers, four blanks and the terminator need 55 bytes, which fits the buffer.
std::string LocationNumbers(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%u %u %u %u %u", a, b, c, d, e);
  return buffer;
}

}  // namespace

std::string ShownOperandText(CSyntaxOpd& operand, bool symbols) {
  std::string text;
  if (symbols)
    operand.GetSymbolicText(text);
  else
    operand.GetAbsoluteText(text);
  return text;
}

// Decides for a condition element that is selected but not focused; the called block's visitor
// asks it in either case.
bool ConditionElementCarriesOperand(long type) {
  switch (type) {
    case 2:
    case 3:
    case 4:
    case 8:
    case 12:
    case 13:
    case 14:
    case 15:
      return true;
    default:
      return false;
  }
}

std::string XRefLocationText(CLObject* object, long element) {
  if (!object) return {};
  if (auto* item = dynamic_cast<CActItem*>(object)) {
    CStep* step = item->GetOwnerStep();
    if (!step) return {};
    return LocationNumbers(kXRefAction, static_cast<uint32_t>(step->GetNumber()),
                           static_cast<uint32_t>(item->GetLineNumber()), kLookupNone,
                           item->IsCall() ? kLookupCalleeMark : kLookupNone);
  }
  CModelDoc* doc = object->GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  BOOL atBegin = FALSE;
  int index = 0;
  // atBegin and index mean something only when this is true. The index counts from 0, the records
  // from 1.
  const bool permanent = block && block->FindPermanentOp(object, atBegin, index);
  if (dynamic_cast<CFunctionCall*>(object) != nullptr) {
    if (!permanent) return {};
    return LocationNumbers(atBegin ? kXRefPreCall : kXRefPostCall, static_cast<uint32_t>(index + 1),
                           kLookupNone, kLookupNone, kLookupNone);
  }
  auto* kop = dynamic_cast<CKop*>(object);
  if (!kop) return {};
  const auto at = static_cast<uint32_t>(element);
  // Conditions end in two zeros where calls end in kLookupNone. The comparison is on text, so the
  // two must not be mixed. Permanent conditions are handled before the owner node is asked for,
  // because they are placed by their list index instead.
  if (permanent)
    return LocationNumbers(atBegin ? kXRefPreCondition : kXRefPostCondition, static_cast<uint32_t>(index + 1),
                           at, 0, 0);
  CNode* owner = kop->GetOwnerNode();
  if (!owner) return {};
  const auto number = static_cast<uint32_t>(owner->GetNumber());
  switch (kop->GetRole()) {
    case kKopSupervision:
      return LocationNumbers(kXRefSupervision, number, at, 0, 0);
    case kKopInterlock:
      return LocationNumbers(kXRefInterlock, number, at, 0, 0);
    case kKopTransition:
      return LocationNumbers(kXRefTransition, number, at, 0, 0);
    default:
      return {};
  }
}

CXRefInfoVisitor::CXRefInfoVisitor(IXRefInfoView& view) : m_view(view) {
  // Only a version-3 front describes operands for the reference data.
  CTqDoc* doc = view.GetTqDoc();
  m_record.compiler = doc ? dynamic_cast<CCompilerV3*>(doc->GetCompiler()) : nullptr;
}

// Works on the text in the edit window, not on the stored object. m_operandText and operandNumber
// may already be set when the result is false, so callers go by the result alone.
bool CXRefInfoVisitor::AnalyseEditedOperand(CLObject* object, int* operandNumber) {
  IEditWindow* window = m_view.GetEditWindow();
  if (!window) return false;
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  COperandDetectionEx detection;
  CStringAnalyser analyser(&detection, &tokens);
  analyser.AnalyseWindowText(*window);
  int start = 0, end = 0;
  std::string operand;
  if (!analyser.GetPart(start, end, operand, TRUE) || operand.empty()) return false;
  if (operandNumber) *operandNumber = tokens.FindOperand(operand, FALSE, FALSE);
  // A called block's member: the block alone when the caret stands before
  // the dot.
  auto* item = dynamic_cast<CActItem*>(object);
  const bool call = dynamic_cast<CFunctionCall*>(object) != nullptr || (item && item->IsCall());
  const size_t dot = operand.find('.');
  int kind = 0, number = 0;
  if (call && dot != std::string::npos && ParseXRefBlockAddress(operand.substr(0, dot), kind, number, TRUE)) {
    long selStart = 0, selEnd = 0;
    window->GetSelection(selStart, selEnd);
    // dot counts from the operand's start, the selection from the window's, hence the added start.
    // With "FB12.IN1" at position 0, a caret at 4 leaves "FB12", while a caret at 5 keeps the
    // whole text.
    if (static_cast<long>(dot) + start >= std::max(selStart, selEnd)) operand.resize(dot);
  }
  m_operandText = operand;
  const COperandInfo keep = m_record;
  CSyntaxOpd opd(operand);
  // Cleared first so that the area of an earlier operand cannot pass for a result; area 0 means
  // not found throughout the visitor.
  m_record.area = 0;
  opd.GetXrefInfo(m_record);
  m_record.compiler = keep.compiler;
  if (m_record.area == 0) return false;
  return true;
}

// Gives 1 for IN, 2 for OUT, 3 for IN_OUT and 0 when it cannot tell. Edit parts 0 and 1 lie before
// the parameters and count as 1; part 2 is parameter 0.
int CXRefInfoVisitor::GetParamAccess(CLObject* object) {
  if (m_view.GetFirstSelectedObject() != object) return 0;
  const int index = m_view.GetFirstSelectedEditPart() - 2;
  if (index < 0) return 1;
  CCallParamString* param = object->GetParam(index);
  if (!param) return 0;
  const std::string section = param->GetSection();
  if (section == "IN") return 1;
  if (section == "OUT") return 2;
  if (section == "IN_OUT") return 3;
  return 0;
}

void CXRefInfoVisitor::VisitActItem(CActItem* item) {
  m_found = false;
  if (!item) return;
  if (m_view.IsEditing()) {
    int number = 0;
    m_found = AnalyseEditedOperand(item, &number);
    // For an item that is no call, the operand with number 1 gets access 2 and any other gets 1.
    if (m_found)
      m_record.access = static_cast<uint8_t>(item->IsCall() ? GetParamAccess(item) : number == 1 ? 2 : 1);
    return;
  }
  // Outside editing, an item with a second operand or several operand parts gives no result.
  if (item->HasOperand2() || item->GetOperand1().GetPartCount() != 1) return;
  if (!item->GetOperandInfo(m_record, 0)) return;
  m_found = m_record.area != 0;
  if (CSyntaxOpd* operand = item->GetOperand(0))
    m_operandText = ShownOperandText(*operand, m_view.ShowsSymbols());
}

// A call gives a result only while its text is being edited.
void CXRefInfoVisitor::VisitFunctionCall(CFunctionCall* call) {
  m_found = false;
  if (!call || !m_view.IsEditing()) return;
  m_found = AnalyseEditedOperand(call, nullptr);
  if (m_found) m_record.access = static_cast<uint8_t>(GetParamAccess(call));
}

// Without exactly one focused operand the access stays as AnalyseEditedOperand left it.
void CXRefInfoVisitor::GetConditionAccess(CKop* kop) {
  bool focused = false;
  std::vector<CXRefConditionOperand> operands;
  if (!m_view.GetSelectedConditionOperands(kop, focused, operands) || !focused || operands.size() != 1)
    return;
  m_record.access = operands[0].access == 2 ? 2 : 1;
}

bool CXRefInfoVisitor::GetConditionOperand(CKop* kop) {
  bool focused = false;
  std::vector<CXRefConditionOperand> operands;
  if (!m_view.GetSelectedConditionOperands(kop, focused, operands) || operands.size() != 1) return false;
  const CXRefConditionOperand& operand = operands[0];
  if (!focused && !ConditionElementCarriesOperand(operand.ownerType)) return false;
  // The description of the reference data's condition records.
  CXrefDesc desc;
  // A failed description is replaced as a whole, so that nothing half filled reaches the record.
  if (!m_record.compiler || m_record.compiler->GetXrefDesc(operand.text, desc) != 0) desc = CXrefDesc{};
  m_record.area = static_cast<uint8_t>(desc.area);
  m_record.width = static_cast<uint8_t>(desc.width);
  m_record.blockNumber = static_cast<int16_t>(desc.blockNumber);
  m_record.byteAddress = static_cast<uint16_t>(desc.byteAddress);
  m_record.bit = static_cast<uint8_t>(desc.bit);
  m_record.access = operand.access == 2 ? 2 : 1;
  m_record.text = desc.text;
  if (m_record.area == 0) return false;
  m_operandText = m_view.ShowsSymbols() ? operand.symbolic : operand.absolute;
  return true;
}

void CXRefInfoVisitor::VisitKop(CKop* kop) {
  m_found = false;
  if (!kop) return;
  if (m_view.IsEditing()) {
    m_found = AnalyseEditedOperand(kop, nullptr);
    if (m_found) GetConditionAccess(kop);
    return;
  }
  m_found = GetConditionOperand(kop);
}

void CXRefInfoVisitor::VisitPermanentKop(CPermanentKop* kop) { VisitKop(kop); }

// Starts from an empty record and keeps only the compiler, which is set before the description and
// again after it. The access of an earlier operand is dropped too.
bool CXRefInfoVisitor::AddOperand(const std::string& text) {
  m_operandText = text;
  CCompiler* compiler = m_record.compiler;
  m_record = COperandInfo{};
  m_record.compiler = compiler;
  CSyntaxOpd opd(text);
  opd.GetXrefInfo(m_record);
  m_record.compiler = compiler;
  m_found = m_record.area != 0;
  return m_found;
}

bool CXRefInfoVisitor::IsHere(const CXRefFields& entry, const std::string& here) const {
  // The cast undoes the signed 16-bit storing in GetConditionOperand: block 40000 is kept there as
  // -25536 and compares as 40000 again. An empty position text matches no record.
  return entry.blockNumber == static_cast<uint16_t>(m_record.blockNumber) &&
         entry.byteAddress == m_record.byteAddress && entry.bit == m_record.bit &&
         LocationNumbers(entry.location, entry.position, entry.element, entry.subElement, entry.mark) == here;
}

// Looks for the opposite kind of use: from access 1 to records with 2 or 3, from access 2 to
// records with 1 or 3. Any other access passes every record. From access 1, records with 1, 1 and
// 2 leave one candidate and the jump is made; with none or several the result is false and
// GotoXRef decides.
bool CXRefInfoVisitor::GotoNextXRef(const CXRefList& list, const std::string& here) {
  const CXRefEntry* target = nullptr;
  int counted = 0;
  for (const CXRefEntry& entry : list.Entries()) {
    const CXRefFields f = entry.Fields();
    if (m_record.access == 1 && f.access != 2 && f.access != 3) continue;
    if (m_record.access == 2 && f.access != 1 && f.access != 3) continue;
    if (IsHere(f, here)) continue;
    ++counted;
    target = &entry;
  }
  if (counted != 1) return false;
  CTqDoc* doc = m_view.GetTqDoc();
  const CXRefFields f = target->Fields();
  CRelatedBlock block{f.usingKind, f.usingNumber, {f.location, f.position, f.element, f.subElement, f.mark}};
  doc->HostTools().OpenRelatedObject(block, nullptr);
  return true;
}

// More than two records open the dialog. Otherwise the record that is not the current position is
// opened; when the only record is the current position, or there is none, the result is false and
// the caller reports it.
bool CXRefInfoVisitor::GotoXRef(bool next) {
  if (!m_found) return false;
  CTqDoc* doc = m_view.GetTqDoc();
  if (!doc || !doc->GetLink()) return false;
  CXRefList list;
  const int count =
      list.Build(m_record.compiler, doc->GetLink()->GetOfflineContainer(), CXRefFilter(m_operandText));
  if (count < 0) return false;
  CLObject* focus = m_view.GetFocusObject();
  const std::string here = focus ? m_view.DescribePosition(focus) : std::string();
  if (next && GotoNextXRef(list, here)) return true;

  bool dialog = count > 2;
  const CXRefEntry* target = nullptr;
  if (!dialog) {
    bool anyHere = false;
    for (const CXRefEntry& entry : list.Entries()) {
      if (IsHere(entry.Fields(), here))
        anyHere = true;
      else
        target = &entry;
    }
    // Two records with neither at the current position leave no obvious target, so the user
    // chooses in the dialog.
    if (count == 2 && !anyHere) {
      target = nullptr;
      dialog = true;
    }
  }
  if (target) {
    const CXRefFields f = target->Fields();
    CRelatedBlock block{
        f.usingKind, f.usingNumber, {f.location, f.position, f.element, f.subElement, f.mark}};
    doc->HostTools().OpenRelatedObject(block, nullptr);
    return true;
  }
  if (dialog) {
    COperandInfo record = m_record;
    if (record.text.empty()) record.text = m_operandText;
    doc->HostTools().OpenHostXrefDialog(record);
    return true;
  }
  return false;
}

namespace {

constexpr LONG kMsgSaveBeforeJump = 7643;
constexpr LONG kMsgNoJumpTarget = 7644;
constexpr int kJumpAnswerYes = 6, kJumpAnswerCancel = 2;

// Needs a single selected object in a linked document that is not a source. Accept picks the visit
// method by the object's type, and the results stay in the caller's visitor.
bool VisitFocus(IXRefInfoView& view, CXRefInfoVisitor& visitor) {
  CTqDoc* doc = view.GetTqDoc();
  CLObject* focus = view.GetFocusObject();
  if (!doc || !focus || view.GetSelectionCount() != 1 || !doc->GetCompiler() || !doc->GetLink() ||
      doc->IsSource())
    return false;
  focus->Accept(&visitor);
  return visitor.IsFound();
}

}  // namespace

bool CanJumpToReference(IXRefInfoView& view) {
  CXRefInfoVisitor visitor(view);
  return VisitFocus(view, visitor);
}

// Returns false silently when nothing can be looked up, the user cancels or the save fails; the
// message comes only when the lookup itself leads nowhere. An answer other than yes or cancel goes
// on without saving, so the lookup then uses the records already stored.
bool JumpToReference(IXRefInfoView& view, bool next) {
  if (!CanJumpToReference(view)) return false;
  CTqDoc& doc = *view.GetTqDoc();
  if (doc.GetChangeMask() != 0) {
    tk::online::MuteHostErrors(6);
    CTqError question;
    const int answer = question.Log(kMsgSaveBeforeJump, 0, 3);
    // Restored before the answer is examined, so that no early return leaves the muting on.
    tk::online::RestoreHostErrors();
    if (answer == kJumpAnswerCancel) return false;
    if (answer == kJumpAnswerYes && !doc.DoSave({}, TRUE)) return false;
  }
  // The save may have made a new compiler front: looked up again.
  CXRefInfoVisitor visitor(view);
  if (VisitFocus(view, visitor) && visitor.GotoXRef(next)) return true;
  CTqError(kMsgNoJumpTarget, 0, 3);
  return false;
}

// ---- the cross-reference bar's side of the document ----------------------------------------

namespace {

// The lookup without a chart view: operand texts of the bar's rows.
class CDocumentOnly : public IXRefInfoView {
 public:
  explicit CDocumentOnly(CTqDoc& doc) : m_doc(doc) {}
  CTqDoc* GetTqDoc() override { return &m_doc; }
  bool IsEditing() override { return false; }
  IEditWindow* GetEditWindow() override { return nullptr; }
  bool ShowsSymbols() override { return false; }
  CLObject* GetFocusObject() override { return nullptr; }
  int GetSelectionCount() override { return 0; }
  CLObject* GetFirstSelectedObject() override { return nullptr; }
  int GetFirstSelectedEditPart() override { return 0; }
  bool GetSelectedConditionOperands(CKop*, bool&, std::vector<CXRefConditionOperand>&) override {
    return false;
  }
  std::string DescribePosition(CLObject*) override { return {}; }

 private:
  // Not owned; the view lives only on the stack of the document's own methods.
  CTqDoc& m_doc;
};

}  // namespace

bool CTqDoc::IsXRefOperand(const std::string& text) {
  if (!GetCompiler() || !GetLink() || IsSource()) return false;
  CDocumentOnly view(*this);
  CXRefInfoVisitor visitor(view);
  return visitor.AddOperand(text);
}

bool CTqDoc::OpenXRefDialog(const std::string& text) {
  // Checked before the question, so that a text that is no operand never leads to a save.
  if (!IsXRefOperand(text)) return false;
  if (GetChangeMask() != 0) {
    tk::online::MuteHostErrors(6);
    CTqError question;
    const int answer = question.Log(kMsgSaveBeforeJump, 0, 3);
    tk::online::RestoreHostErrors();
    if (answer == kJumpAnswerCancel) return false;
    if (answer == kJumpAnswerYes && !DoSave({}, TRUE)) return false;
  }
  CDocumentOnly view(*this);
  // Described again after the possible save, because a visitor keeps the compiler it found when it
  // was constructed.
  CXRefInfoVisitor visitor(view);
  if (!visitor.AddOperand(text)) return false;
  COperandInfo record = visitor.GetRecord();
  if (record.text.empty()) record.text = visitor.GetOperandText();
  return HostTools().OpenHostXrefDialog(record) >= 0;
}

bool CTqDoc::HasUnsavedReferenceChanges() {
  return HasActionChanges() || HasSupervisionChanges() || HasInterlockChanges() || HasTransitionChanges() ||
         HasStructureChanges() || HasPermanentListChanges() || HasPermanentContentChanges();
}

// ---- the called block -----------------------------------------------------------------

CCallBlockVisitor::CCallBlockVisitor(IXRefInfoView& view, bool picking, int writeSymbols)
    : m_view(view), m_picking(picking), m_writeSymbols(writeSymbols) {}

// Reduces a call text to the block name: "FB12 ,DB5" gives "FB12". The letters stay as written and
// the digits are rewritten from the parsed number, which also drops what follows them. With
// m_writeSymbols 2 the first character is removed before parsing. A text that does not parse
// leaves name and flag unchanged.
void CCallBlockVisitor::TakeText(std::string text) {
  if (m_writeSymbols == 2 && !text.empty()) text.erase(0, 1);
  // A callee with its instance data block: the block is the one called.
  text = text.substr(0, text.find(','));
  int kind = 0, number = 0;
  if (!ParseXRefBlockAddress(text, kind, number, TRUE)) return;
  const std::size_t digit = text.find_first_of("0123456789");
  m_blockName = text.substr(0, digit) + std::to_string(number);
  m_found = true;
}

void CCallBlockVisitor::VisitActItem(CActItem* item) {
  if (item && item->IsCall()) TakeText(item->GetCallString()->GetText());
}

void CCallBlockVisitor::VisitFunctionCall(CFunctionCall* call) {
  if (call) TakeText(call->GetCallString()->GetText());
}

// Conditions are passed over while picking. Otherwise exactly one selected operand is needed, and
// unlike in GetConditionOperand the focus does not excuse an unsuitable element type.
void CCallBlockVisitor::VisitKop(CKop* kop) {
  if (!kop || m_picking) return;
  bool focused = false;
  std::vector<CXRefConditionOperand> operands;
  if (!m_view.GetSelectedConditionOperands(kop, focused, operands) || operands.size() != 1) return;
  if (!ConditionElementCarriesOperand(operands.front().ownerType)) return;
  TakeText(operands.front().text);
}

void CCallBlockVisitor::VisitPermanentKop(CPermanentKop* kop) { VisitKop(kop); }
