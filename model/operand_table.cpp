/*
 * Fills operand tables from parts of the chart, each operand once, and serves lookups, sorted
 * views and status requests from them. A FillFrom call hands its scope to Fill, which either
 * defers the request or clears the table and sends a visitor over the objects. The visitor passes
 * operand texts to Add, and COperand looks them up with the compiler front. The table owns its
 * rows, while the map, the view and the status requests hold bare pointers to them. Refilling runs
 * under ModelLock, and observers are notified last.
 */
#include "model/operand_table.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "front/compiler_front.h"
#include "model/act_list.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/lobject_iterator.h"
#include "model/model_doc.h"
#include "model/permanent_kop.h"
#include "model/status_req_list.h"
#include "model/step.h"
#include "model/syntax_string.h"
#include "model/tq_condition.h"
#include "model/transition.h"
#include "platform/base/codepage.h"

namespace {

constexpr const char* kPlaceholder = "??.?";

// A count and not a flag, so the end of an inner fill leaves the outer one marked.
std::atomic<int> g_filling{0};

// Set while a table fills; fills may nest.
class CFillingFlag {
 public:
  CFillingFlag() { ++g_filling; }
  ~CFillingFlag() { --g_filling; }
  CFillingFlag(const CFillingFlag&) = delete;
  CFillingFlag& operator=(const CFillingFlag&) = delete;
};

// Null without an active document; lookups are then skipped and Add enters no new operand.
CCompiler* ActiveCompiler() {
  CModelDoc* doc = GetActiveModelDoc();
  return doc ? doc->Services().CompileFront().GetCompiler() : nullptr;
}

CCompiler* CompilerOf(CModelDoc* doc) {
  return doc ? doc->Services().CompileFront().GetCompiler() : ActiveCompiler();
}

template <class MakeIterator>
int Fill(COperandTable& table, CModelDoc* doc, const COperandFillRequest& request, MakeIterator makeIterator) {
  // Nothing is cleared or stopped for a deferred fill; the table keeps its old rows until the
  // refill runs.
  if (doc && doc->Services().OperandTables().IsOperandUpdatePending()) {
    doc->Services().OperandTables().DeferOperandFill(request);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(ModelLock());
  // Lives until the return, so IsOperandTableFilling still answers true while the observers run in
  // Notify.
  CFillingFlag filling;
  // The status requests point at the table's operands.
  const BOOL stopped = doc ? doc->Services().OperandTables().StopCpuLink() : FALSE;
  table.Clear();
  if (stopped) doc->Services().OperandTables().SuspendStatus();
  COperandTableVisitor visitor(&table, CompilerOf(doc));
  auto objects = makeIterator();
  objects.AcceptAll(&visitor);
  table.Notify();
  return 1;
}

}  // namespace

bool IsOperandTableFilling() { return g_filling.load() > 0; }

COperand::COperand(const std::string& text, CCompiler* compiler)
    : m_address(text), m_value("-"), m_typedText(text), m_compiler(compiler ? compiler : ActiveCompiler()) {
  LookUp(2);
}

void COperand::LookUp(int mode) {
  if (m_lookedUp || !m_compiler) return;
  CSignalDesc desc;
  if (m_compiler->GetSignalListDesc(m_typedText, mode, desc) != 0) return;
  m_address = desc.absolute;
  m_dataType = desc.dataType;
  m_symbol = desc.symbolic;
  m_comment = desc.comment;
  m_interface = desc.flag ? TRUE : FALSE;
  m_notConstant = m_symbol != "CONST" ? TRUE : FALSE;
  m_lookedUp = TRUE;
}

void COperand::LoadInterfaceComment() {
  if (!m_interface || m_commentLoaded || !m_compiler) return;
  CSignalDesc desc;
  if (m_compiler->GetSignalListDesc(m_typedText, 0, desc) == 0) m_comment = desc.comment;
  // A failed lookup counts as well, and the old comment then stays.
  m_commentLoaded = TRUE;
}

COperandTable::~COperandTable() { NotifyGone(); }

BOOL COperandTable::Add(const std::string& text, CCompiler* compiler) {
  if (text.empty() || text == kPlaceholder) return FALSE;
  // Catches a text that is itself a key, without a lookup.
  if (m_map.count(text)) return TRUE;
  auto operand = std::make_unique<COperand>(text, compiler);
  if (!operand->IsNotConstant()) return FALSE;  // a constant, or the lookup failed
  const std::string key = operand->GetKey();
  // Different texts can mean one operand. If the front answers address M 1.0 and symbol Motor for
  // both "M 1.0" and "Motor", the key is "M 1.0Motor" each time and the second is not entered.
  if (m_map.count(key)) return TRUE;
  m_map.emplace(key, operand.get());
  operand->SetTable(this);
  // The move leaves the operand at its address, so the pointer already in the map stays valid.
  m_operands.push_back(std::move(operand));
  return TRUE;
}

COperand* COperandTable::Find(const std::string& text, CCompiler* compiler) {
  if (text.empty() || text == kPlaceholder) return nullptr;
  auto it = m_map.find(text);
  if (it != m_map.end()) return it->second;
  if (!compiler) compiler = ActiveCompiler();
  std::string key = text;
  CSignalDesc desc;
  // The key must be built the same way as in COperand::GetKey. If the lookup fails, the key stays
  // the text and the second search finds nothing.
  if (compiler && compiler->GetSignalListDesc(text, 1, desc) == 0) key = desc.absolute + desc.symbolic;
  it = m_map.find(key);
  return it != m_map.end() ? it->second : nullptr;
}

COperand* COperandTable::GetAt(int index, int column) {
  // Add leaves the view alone, so a differing size shows that it is out of date. This is enough
  // because rows are only appended or all cleared.
  if (column != m_column || m_view.size() != m_operands.size()) Sort(column);
  if (index < 0 || index >= static_cast<int>(m_view.size())) return nullptr;
  return m_view[index];
}

void COperandTable::Sort(int column) {
  m_view.clear();
  for (const auto& operand : m_operands) m_view.push_back(operand.get());
  if (column == kByAddress || column == kBySymbol) {
    const bool byAddress = column == kByAddress;
    // Stable, so rows that compare equal keep the order they were entered in.
    std::stable_sort(m_view.begin(), m_view.end(), [byAddress](const COperand* a, const COperand* b) {
      return byAddress ? tk::AnsiCompareNoCase(a->GetAddress(), b->GetAddress()) < 0
                       : tk::AnsiCompareNoCase(a->GetSymbol(), b->GetSymbol()) < 0;
    });
  }
  m_column = column;
}

void COperandTable::Clear() {
  m_view.clear();
  m_map.clear();
  m_operands.clear();
  m_column = kUnsorted;
}

void COperandTable::ResetValues() {
  for (const auto& operand : m_operands) operand->SetValue("-");
}

// Without a document given, the block's own decides about deferring and supplies the compiler. The
// request and the iterator must name the same scope, since a deferred fill comes back through this
// method.
int COperandTable::FillFromPreList(CBlock* block, CModelDoc* doc) {
  if (!doc && block) doc = block->GetDocument();
  return Fill(*this, doc, {kFillPreList, block, nullptr, nullptr, this}, [&] { return CPrePermOpsIter(block); });
}

int COperandTable::FillFromPostList(CBlock* block, CModelDoc* doc) {
  if (!doc && block) doc = block->GetDocument();
  return Fill(*this, doc, {kFillPostList, block, nullptr, nullptr, this}, [&] { return CPostPermOpsIter(block); });
}

int COperandTable::FillFromBlock(CBlock* block, CModelDoc* doc) {
  if (!doc && block) doc = block->GetDocument();
  return Fill(*this, doc, {kFillBlock, block, nullptr, nullptr, this}, [&] { return CAllObjIter(block); });
}

int COperandTable::FillFromStep(CStep* step, CModelDoc* doc) {
  if (!doc && step) doc = step->GetDocument();
  return Fill(*this, doc, {kFillStep, nullptr, step, nullptr, this}, [&] { return CObjectsOfStep(step, FALSE); });
}

int COperandTable::FillFromTransition(CTransition* trans, CModelDoc* doc) {
  if (!doc && trans) doc = trans->GetDocument();
  return Fill(*this, doc, {kFillTransition, nullptr, nullptr, trans, this}, [&] { return CObjectsOfTrans(trans); });
}

void COperandTableVisitor::AddOperandsOf(CLObject* object) {
  // Under the text lock: the background check may rewrite the strings.
  std::lock_guard<std::recursive_mutex> lock(ModelLock());
  for (int i = 0;; ++i) {
    CSyntaxOpd* operand = object->GetOperand(i);
    if (!operand) break;
    // The stored text is tried only when Add refuses the display text, for instance an empty or
    // unknown one.
    if (!m_table->Add(operand->GetDisplayText(), m_compiler)) m_table->Add(operand->GetText(), m_compiler);
  }
}

void COperandTableVisitor::VisitActItem(CActItem* item) {
  if (item) AddOperandsOf(item);
}

void COperandTableVisitor::VisitFunctionCall(CFunctionCall* call) {
  if (call) AddOperandsOf(call);
}

void COperandTableVisitor::AddConditionOperands(CKop* kop) {
  CConditionOperandsIterator operands(kop);
  for (int i = 0; i < operands.GetCount(); ++i) {
    tk::com::ComPtr<condserver::IOperand> operand;
    operand.Attach(operands.GetAt(i));
    tk::com::Bstr absolute;
    // An operand that cannot give its absolute text is left out; the rest are still added.
    if (!operand || FAILED(operand->get_Absolute(&absolute))) continue;
    m_table->Add(absolute.ToUtf8(), m_compiler);
  }
}

void COperandTableVisitor::VisitKop(CKop* kop) {
  if (kop) AddConditionOperands(kop);
}

void COperandTableVisitor::VisitPermanentKop(CPermanentKop* kop) {
  if (kop) AddConditionOperands(kop);
}

COperand* FindOperandRow(COperandTable& table, const CSyntaxOpd& operand) {
  // The texts count as they stand, checked or not, as the table was filled.
  std::string text;
  operand.GetAbsoluteText(text);
  if (!text.empty())
    if (COperand* row = table.Find(text)) return row;
  text.clear();
  operand.GetSymbolicText(text);
  return text.empty() ? nullptr : table.Find(text);
}

int AddOperandValueRequests(CStatusReqContext& ctx, COperandTable* table, const std::vector<COperand*>& rows,
                            CLObject* owner) {
  if (!ctx.list || !table) return 0;
  int added = 0;
  // Null rows are skipped, and only requests the list accepts are counted: three rows with one
  // null and one refused give 1.
  for (COperand* row : rows)
    if (row && ctx.list->Add(std::make_unique<CStatusReqOpValue>(row, owner), kReqOpValue, ctx.addrByte, ctx.addrWord))
      ++added;
  return added;
}
