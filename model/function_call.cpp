/*
 * Implements a block call that stands in one of the block's two permanent lists. Its callee text
 * and its parameter list are tied together by a composite that is also bound to the mismatch flag,
 * and checks, searches and status requests are passed on to these two parts. The call does not
 * store which list holds it: where that matters, it looks itself up in the begin list and then in
 * the end list.
 */
#include "model/function_call.h"

#include <mutex>

#include "model/block.h"
#include "model/chart_xml.h"
#include "model/delete_commands.h"
#include "model/check_job.h"
#include "model/model_doc.h"
#include "model/op_list.h"
#include "model/operand_table.h"
#include "model/search_pos.h"
#include "model/visitor.h"
#include "platform/base/not_built.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}  // namespace

CFunctionCall::CFunctionCall(CBlock* block)
    : CLObject(block ? block->GetDocument() : nullptr), m_block(block) {
  // Binding comes before SetText, so that the first callee text already meets a bound composite.
  m_composite.Bind(nullptr, &m_callee, &m_params, &m_mismatch);
  m_callee.SetOwner(this);
  m_callee.SetText("??");
}

CFunctionCall::~CFunctionCall() {
  Guard g(ModelLock());
  m_params.RemoveAll();
  // The composite is declared after the callee and is therefore destroyed before it; the callee
  // lets go of it here so that it keeps no pointer to a dead object.
  m_callee.SetComposite(nullptr);
  m_block = nullptr;
}

void CFunctionCall::GetLocation(CLocation& loc) const {
  loc.number = -1;
  loc.kind = 100;
  if (!m_block) return;
  int index = -1;
  if (m_block->GetPermanentList(TRUE)->Find(this, index)) {
    loc.kind = 850;
    loc.number = index;
  } else if (m_block->GetPermanentList(FALSE)->Find(this, index)) {
    loc.kind = 950;
    loc.number = index;
  }
}

BOOL CFunctionCall::CanPaste(int kind, int mode, int place) const {
  // A lock refuses mode bits 2 and 4 in general, but bit 1 just at place 2. A locked call with
  // mode 1 and place 0 therefore still reaches the kind test below.
  if (IsLocked() && ((mode & 6) || ((mode & 1) && place == 2))) return FALSE;
  if (!(mode & 3)) return FALSE;
  return kind == 3 || kind == 4 || kind == 5 || kind == 7 || kind == 8 ? TRUE : FALSE;
}

void CFunctionCall::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitFunctionCall(this);
}

BOOL CFunctionCall::GetOperandInfo(COperandInfo& info, int index) {
  Guard g(ModelLock());
  if (index < -1 || index >= m_params.GetCount()) return FALSE;
  if (index != -1) return m_params.GetOperandInfo(info, index);
  CalleeOperandInfo(m_callee, info);
  return TRUE;
}

int CFunctionCall::AddStatusRequests(CStatusReqContext* ctx) {
  if (!ctx || !ctx->list || !ctx->operandValues) return 0;
  CModelDoc* doc = GetDocument();
  CBlock* block = doc ? doc->GetBlock() : nullptr;
  if (!block) return 0;
  for (BOOL atBegin : {TRUE, FALSE}) {
    COpList* list = block->GetPermanentList(atBegin);
    int index = -1;
    if (!list->Find(this, index)) continue;
    // The two lists have separate operand tables, so the rows must be looked up in the table of
    // the list that holds the call.
    COperandTable* table = atBegin ? block->GetPreOperandTable(doc) : block->GetPostOperandTable(doc);
    if (!table) return 0;
    std::vector<COperand*> rows;
    for (int i = 0; i < m_params.GetCount(); ++i)
      if (CSyntaxOpd* operand = m_params.GetAt(i)) rows.push_back(FindOperandRow(*table, *operand));
    return AddOperandValueRequests(*ctx, table, rows, list);
  }
  return 0;
}

BOOL CFunctionCall::GetSearchText(int field, std::string& text, int variant) const {
  Guard g(ModelLock());
  if (field < 0) return FALSE;
  if (field == 0) {
    text = "CALL";
    return TRUE;
  }
  if (field == 1) {
    text = SearchForm(m_callee, variant);
    return TRUE;
  }
  // The field number is passed on unshifted: the parameter list counts in the call's own
  // numbering, where parameter 0 has fields 2 and 3.
  return m_params.GetSearchText(field, text, variant);
}

BOOL CFunctionCall::ReplaceSearchText(int field, const std::string& text) {
  Guard g(ModelLock());
  if (field == 1) {
    if (!DiffersFromBothForms(m_callee, text)) return FALSE;
    m_callee.SetText(text);
    return TRUE;
  }
  return m_params.ReplaceSearchText(field, text);
}

BOOL CFunctionCall::IsSearchPosValid() const {
  if (m_searchField == 0) return FALSE;
  if (m_searchField == 1) return TRUE;
  return m_params.IsValueField(m_searchField);
}

void CFunctionCall::GetSearchPos(CSearchPos& pos) {
  // Just the odd fields (callee and parameter values) carry a character position. Field 5, the
  // value of parameter 1, reports m_searchChar; field 4, its formal name, reports -1.
  pos = {kSearchPermanent, this, nullptr, m_searchField, m_searchField % 2 == 1 ? m_searchChar : -1};
}

void CFunctionCall::GetSearchEnd(int& field, int& character, int variant) const {
  Guard g(ModelLock());
  // When the parameter list has no end position to give, the search ends where it begins.
  if (!m_params.GetSearchEnd(field, character, variant)) GetSearchBegin(field, character);
}

int CFunctionCall::FindParam(const std::string& formalName, const std::string& value) {
  return m_params.FindAndSet(formalName, value);
}

void CFunctionCall::SetParamValue(const std::string& value, int index) { m_params.SetValue(value, index); }

void CFunctionCall::AddParam(const std::string& formalName, int index) {
  m_params.AddNamed(formalName, index, this, &m_composite);
}

void CFunctionCall::SetParamDataType(const std::string& text, int index) {
  m_params.SetDataType(text, index);
}
void CFunctionCall::SetParamParserText(const std::string& text, int index) {
  m_params.SetParserText(text, index);
}
void CFunctionCall::SetParamSection(const std::string& text, int index) { m_params.SetSection(text, index); }

void CFunctionCall::SetTextMember(const std::string& text) { m_callee.SetText(text); }

std::string CFunctionCall::GetAssignedParamNames() const { return AssignedParamNames(m_params); }

BOOL CFunctionCall::CheckSyntax(CCheckJob* job) {
  Guard g(ModelLock());
  if (job) job->GetMessageRecord().locationWord = 1;
  BOOL ok = m_callee.Check(job);
  // The flag is read after the callee's check. When it is set, the result is the callee's alone.
  // Otherwise the loop goes on after a failed parameter, so that one run reports on all of them.
  // The location word equals the search field of the formal name, for example 6 for parameter 2.
  if (!m_mismatch) {
    for (int i = 0; i < m_params.GetCount(); ++i) {
      CCallParamString* p = m_params.GetAt(i);
      if (!p) continue;
      if (job) job->GetMessageRecord().locationWord = 2 * i + 2;
      if (!p->Check(job)) ok = FALSE;
    }
  }
  return ok;
}

std::unique_ptr<IGrObj> CFunctionCall::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateFunctionCallFigure(this, x, y, ctx);
}
std::unique_ptr<ITqCommand> CFunctionCall::CreateDeleteCmd(CModelDoc* doc) {
  return DeleteCommandsOf(doc).CreatePermanentDelete(doc, this);
}
std::string CFunctionCall::GetXmlText(CExtendedSelection*) { return CallXmlText(*this); }
