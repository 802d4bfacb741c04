/*
 * Keeps the action lines of a step: a list that owns its items in order, and items that each hold
 * one line's operator and operands. The operator's text decides whether an item is a plain line
 * with up to two operands or a call with a callee and parameters. SetText binds the composite for
 * that kind, Check runs the bound one, and operand and search requests branch the same way.
 * Inserting, removing or replacing items renumbers the list, since location, paste and contiguity
 * answers rest on the line number and list pointer stored in each item.
 */
#include "model/act_list.h"

#include <cctype>
#include <stdexcept>
#include <unordered_set>

#include "model/chart_xml.h"
#include "model/delete_commands.h"
#include "model/check_job.h"
#include "model/comment.h"
#include "model/model_doc.h"
#include "model/operand_table.h"
#include "model/search_pos.h"
#include "model/step.h"
#include "model/visitor.h"
#include "platform/base/not_built.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// Counted in characters, not bytes; the SYM_CALL form in SetText is exempt.
constexpr size_t kMaxOperatorChars = 9;

// White space other than blanks goes, runs of blanks become one blank and
// trailing blanks are cut.
std::string CollapseBlanks(const std::string& text) {
  // Other white space goes without leaving a blank, so A, tab, B becomes AB. A run of leading
  // blanks shrinks to one blank and stays.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ') {
      if (!out.empty() && out.back() == ' ') continue;
      out += c;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t n) {
  size_t i = 0;
  // Each round takes a lead byte and the continuation bytes (10xxxxxx) behind it, so the cut never
  // falls inside a character. A text shorter than n characters comes back whole.
  for (size_t count = 0; i < text.size() && count < n; ++count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// Ignores case and finds the letters anywhere in the text, not only as a whole word.
bool ContainsCall(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("CALL") != std::string::npos;
}

}  // namespace

// ---- one action line -----------------------------------------------------------

CActItem::CActItem(CModelDoc* doc) : CActItem(doc, "", "", "") {}

CActItem::CActItem(CModelDoc* doc, const std::string& op, const std::string& opd1, const std::string& opd2)
    : CLObject(doc) {
  for (CSyntaxString* s : {static_cast<CSyntaxString*>(&m_op), static_cast<CSyntaxString*>(&m_opd1),
                           static_cast<CSyntaxString*>(&m_opd2), static_cast<CSyntaxString*>(&m_callee)})
    s->SetOwner(this);
  // The operator goes first: SetOperand1 asks IsCall() whether its text belongs to the callee or
  // to the first operand.
  SetText(op);
  SetOperand1(opd1);
  SetOperand2(opd2);
}

CActItem::~CActItem() = default;

CStep* CActItem::GetOwnerStep() const { return m_list ? m_list->GetOwnerStep() : nullptr; }

CNode* CActItem::GetOwnerNode() { return GetOwnerStep(); }

void CActItem::GetLocation(CLocation& loc) const {
  if (m_list) m_list->GetLocation(loc);
  // Must follow the list's call, which sets sub to -1 for the list as a whole; the line number,
  // counted from 1, replaces it.
  loc.sub = m_line;
}

void CActItem::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitActItem(this);
}

void CActItem::SetText(const std::string& text) {
  Guard g(ModelLock());
  const std::string normalised = CollapseBlanks(text);
  std::string op;
  const size_t sym = normalised.find("SYM_CALL");
  const size_t call = text.find("CALL");
  // A SYM_CALL text loses its "SYM_" and keeps everything from CALL on as typed, neither collapsed
  // nor cut: "SYM_CALL FC  12" gives "CALL FC  12". Any other operator is collapsed and cut, so
  // "ABCDEFGHIJK" becomes "ABCDEFGHI".
  if (sym != std::string::npos && call != std::string::npos)
    op = normalised.substr(0, sym) + text.substr(call);
  else
    op = FirstChars(normalised, kMaxOperatorChars);
  const bool toCall = ContainsCall(op);

  // The first operand of a call is its callee: the two agree before the
  // operator decides which of them the line uses. A callee is parsed (and
  // its block looked up, perhaps with a question to the user) only for a
  // line that is or becomes a call.
  if (IsCall())
    m_opd1.SetText(m_callee.GetText());
  else if (toCall)
    m_callee.SetText(m_opd1.GetText());

  // The composite bound here is the one the next Check() runs. Binding the plain one also puts
  // error 1 on the operator, so an edited line counts as unchecked until then.
  if (toCall) {
    m_callComposite.Bind(&m_op, &m_callee, &m_params, &m_mismatch);
    m_current = &m_callComposite;
  } else {
    m_lineComposite.Bind(&m_op, &m_opd1, &m_opd2);
    m_current = &m_lineComposite;
  }
  // Stored last, because the IsCall() test above has to see the line as it was before the change.
  m_op.SetText(op);
}

void CActItem::SetOperand1(const std::string& text) {
  Guard g(ModelLock());
  if (IsCall())
    m_callee.SetText(text);
  else
    m_opd1.SetText(text);
}

// Stored even if the operator takes no second operand; the readers ask HasSecondOperand() before
// they use it.
void CActItem::SetOperand2(const std::string& text) { m_opd2.SetText(text); }

// Writes the callee whatever kind of line this is now, unlike SetOperand1, which chooses by
// IsCall().
void CActItem::SetCallString(const std::string& text) { m_callee.SetText(text); }

// A parameter is tied to this line and to its call composite at once, even while the plain
// composite is the current one.
void CActItem::AddParam(const std::string& formalName, int index) {
  m_params.AddNamed(formalName, index, this, &m_callComposite);
}

void CActItem::SetParamDataType(const std::string& text, int index) { m_params.SetDataType(text, index); }
void CActItem::SetParamSection(const std::string& text, int index) { m_params.SetSection(text, index); }
void CActItem::SetParamParserText(const std::string& text, int index) { m_params.SetParserText(text, index); }

BOOL CActItem::HasOperand2() const { return IsCall() ? TRUE : m_op.HasSecondOperand(); }

BOOL CActItem::IsParamValid(int index) const {
  const CCallParamString* p = m_params.GetAt(index);
  return p ? p->IsValid() : FALSE;
}

int CActItem::FindParam(const std::string& formalName, const std::string& value) {
  return m_params.FindAndSet(formalName, value);
}

void CActItem::SetParamValue(const std::string& value, int index) { m_params.SetValue(value, index); }

std::string CActItem::GetAssignedParamNames() const { return AssignedParamNames(m_params); }

BOOL CActItem::Check(CCheckJob* job) {
  Guard g(ModelLock());
  // No front is passed, so the composite takes the job's. A plain line checked without a job
  // therefore answers TRUE and stays unchecked.
  return m_current ? m_current->Check(nullptr, nullptr, job) : TRUE;
}

// In a plain line the parts of the first operand come first and the second operand follows them.
// With two parts and a two-operand operator, 0 and 1 are the parts, 2 is the second operand and 3
// gives null, which ends a caller's walk.
CSyntaxOpd* CActItem::GetOperand(int index) {
  Guard g(ModelLock());
  if (IsCall()) return m_params.GetAt(index);
  if (index < 0) return nullptr;
  const size_t parts = m_opd1.GetPartCount();
  if (static_cast<size_t>(index) < parts) return &m_opd1.GetPart(static_cast<size_t>(index));
  if (static_cast<size_t>(index) == parts && m_op.HasSecondOperand()) return &m_opd2;
  return nullptr;
}

// In a call, index -1 asks for the callee and other indexes for parameters; in a plain line -1 has
// no operand and gives FALSE. Only index 0 of a plain line gets access 2, so further parts of a
// split first operand get 1.
BOOL CActItem::GetOperandInfo(COperandInfo& info, int index) {
  Guard g(ModelLock());
  if (!IsCall()) {
    CSyntaxOpd* operand = GetOperand(index);
    if (!operand) return FALSE;
    operand->GetXrefInfo(info);
    info.access = index == 0 ? 2 : 1;
    return TRUE;
  }
  if (index != -1) return m_params.GetOperandInfo(info, index);
  CalleeOperandInfo(m_callee, info);
  return TRUE;
}

// Returns how many requests were added. A plain line adds one for itself; a call adds none of that
// kind and contributes only operand values, which need a step with an operand table.
int CActItem::AddStatusRequests(CStatusReqContext* ctx) {
  if (!ctx || !ctx->list) return 0;
  int count = 0;
  if (!IsCall()) {
    ctx->list->Add(std::make_unique<CStatusReqActItem>(ctx->number, m_line, m_opd1.GetText(), this),
                   kReqActItem, ctx->addrByte, ctx->addrWord);
    ++count;
  }
  CStep* step = ctx->operandValues ? GetOwnerStep() : nullptr;
  COperandTable* table = step ? step->GetOperandTable(GetDocument()) : nullptr;
  if (table) {
    std::vector<COperand*> rows;
    // Walks until GetOperand answers null, so the rows stand in operand order.
    for (int i = 0; CSyntaxOpd* operand = GetOperand(i); ++i) rows.push_back(FindOperandRow(*table, *operand));
    count += AddOperandValueRequests(*ctx, table, rows, step);
  }
  return count;
}

// Mode flags 1 and 2 say what kind of paste is asked, and without either the answer is FALSE. A
// locked line or list refuses flags 2 and 4 at every place, but flag 1 only at place 2, the line
// itself.
BOOL CActItem::CanPaste(int kind, int mode, int place) const {
  const bool locked = IsLocked() || (m_list && m_list->IsLocked());
  if (locked && ((mode & 6) || ((mode & 1) && place == 2))) return FALSE;
  if (((mode & 2) && m_list && m_list->IsLocked()) || !(mode & 3)) return FALSE;
  const BOOL r = kind == 6 || kind == 7 || kind == 8 ? TRUE : FALSE;
  // Pasting between two lines: a locked neighbour refuses a move (flag 2).
  auto besides = [&](const CActItem* neighbour) -> BOOL {
    if (!neighbour) return r;
    if (neighbour->IsLocked()) return (mode & 2) ? FALSE : r;
    return r;
  };
  if (place == 3) return besides(m_list ? m_list->GetItem(m_line) : nullptr);
  if (place == 1) return besides(m_list && m_line > 1 ? m_list->GetItem(m_line - 2) : nullptr);
  return r;
}

// Field 0 is the operator and field 1 the first operand or callee. Field 2 is the second operand
// of a plain line; in a call, fields from 2 on belong to the parameters. FALSE means the line has
// no such field.
BOOL CActItem::GetSearchText(int field, std::string& text, int variant) const {
  Guard g(ModelLock());
  if (field < 0) return FALSE;
  if (field == 0) {
    text = m_op.GetText();
    return TRUE;
  }
  if (!IsCall()) {
    if (field == 1) {
      text = SearchForm(m_opd1, variant);
      return TRUE;
    }
    if (field == 2 && m_op.HasSecondOperand()) {
      text = SearchForm(m_opd2, variant);
      return TRUE;
    }
    return FALSE;
  }
  if (field == 1) {
    text = SearchForm(m_callee, variant);
    return TRUE;
  }
  return m_params.GetSearchText(field, text, variant);
}

// The fields of GetSearchText under one lock, the kind of line found once.
void CActItem::GetSearchTexts(std::vector<std::string>& texts, int variant) const {
  Guard g(ModelLock());
  texts.assign(1, m_op.HeldText());
  if (!m_op.HeldCallOperator()) {
    auto form = [variant](const CSyntaxOpd& s) {
      return variant ? SearchForm(s, variant) : s.HeldAbsoluteText();
    };
    texts.push_back(form(m_opd1));
    if (m_op.HeldSecondOperand()) texts.push_back(form(m_opd2));
    return;
  }
  // Each round appends an empty text for the parameters to fill. The refused last one is dropped
  // after the loop, so an entry's index stays equal to its field number.
  texts.push_back(SearchForm(m_callee, variant));
  for (int field = 2;; ++field)
    if (!m_params.GetSearchText(field, texts.emplace_back(), variant)) break;
  texts.pop_back();
}

// A quick filter ahead of the real search: a text passes if it has at least `length` bytes and its
// first byte is in `firsts`. Callee and parameters are not looked at, so a call always answers
// true. Symbolic forms are not looked at either.
bool CActItem::MayStartSearchText(const std::bitset<256>& firsts, std::size_t length) const {
  Guard g(ModelLock());
  auto may = [&](const std::string& text) {
    return !text.empty() && text.size() >= length && firsts.test(static_cast<unsigned char>(text[0]));
  };
  return may(m_op.HeldText()) || may(m_opd1.HeldAbsoluteText()) ||
         (m_op.HeldSecondOperand() && may(m_opd2.HeldAbsoluteText())) || m_op.HeldCallOperator();
}

BOOL CActItem::ReplaceSearchText(int field, const std::string& text) {
  Guard g(ModelLock());
  if (field == 0) {
    if (text == m_op.GetText()) return FALSE;
    // Goes through SetText, so a replaced operator can turn a plain line into a call or back, and
    // the first operand moves with it.
    SetText(text);
    return TRUE;
  }
  const bool call = IsCall() != FALSE;
  if (field == 1) {
    if (!DiffersFromBothForms(call ? static_cast<const CSyntaxOpd&>(m_callee) : m_opd1, text)) return FALSE;
    if (call)
      SetCallString(text);
    else
      SetOperand1(text);
    return TRUE;
  }
  if (!call) {
    if (field != 2 || !m_op.HasSecondOperand()) return FALSE;
    if (DiffersFromBothForms(m_opd2, text)) SetOperand2(text);
    return TRUE;
  }
  return m_params.ReplaceSearchText(field, text);  // formal names stay
}

// In a call, a position in the parameters is valid only on a value; operator and callee always
// are. A plain line accepts every position.
BOOL CActItem::IsSearchPosValid() const {
  if (!IsCall() || m_searchField == 0 || m_searchField == 1) return TRUE;
  return m_params.IsValueField(m_searchField);
}

void CActItem::GetSearchPos(CSearchPos& pos) {
  // In a call the even fields from 2 on are formal names. They are reported with character -1,
  // while field 3, for example, keeps its character.
  const bool formalName = IsCall() && m_searchField >= 2 && m_searchField % 2 == 0;
  pos = {kSearchAction, this, GetOwnerStep(), m_searchField, formalName ? -1 : m_searchChar};
}

// Gives the last field and its length in characters, where a backward search can begin. If the
// parameters of a call give no end, the callee is the last field.
void CActItem::GetSearchEnd(int& field, int& character, int variant) const {
  Guard g(ModelLock());
  if (IsCall()) {
    if (!m_params.GetSearchEnd(field, character, variant)) {
      field = 1;
      character = CountChars(m_callee.GetText());
    }
  } else if (m_op.HasSecondOperand()) {
    field = 2;
    character = CountChars(m_opd2.GetText());
  } else {
    field = 1;
    character = CountChars(m_opd1.GetText());
  }
}

std::unique_ptr<IGrObj> CActItem::CreateGrObj(int x, int y, CLayoutContext* ctx) { return CreateGrActItem(x, y, ctx); }
std::unique_ptr<IGrObj> CActItem::CreateGrActItem(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateActItemFigure(this, x, y, ctx);
}
std::unique_ptr<ITqCommand> CActItem::CreateDeleteCmd(CModelDoc* doc) {
  return DeleteCommandsOf(doc).CreateActionDelete(doc, this);
}
std::string CActItem::GetXmlText(CExtendedSelection*) { return ActionXmlText(*this); }

// ---- the list ------------------------------------------------------------------

CActItem* CActItemList::GetAt(int index) const {
  // Counts from 0, unlike an item's m_line; an index outside the list gives null.
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
}

// The item list exists from the start and SetItemList never leaves it null, so the other methods
// use m_items without a test.
CActList::CActList(CModelDoc* doc, CStep* step)
    : CLObject(doc), m_step(step), m_items(std::make_unique<CActItemList>()) {}

CActList::~CActList() = default;

CNode* CActList::GetOwnerNode() { return m_step; }

void CActList::GetLocation(CLocation& loc) const {
  loc.number = m_step ? m_step->GetNumber() : -1;
  loc.kind = 400;
  loc.sub = -1;
  loc.last = 0;
}

// Flag 2 is refused as soon as one item is locked. Kind 8, which a single line accepts, is not
// accepted here.
BOOL CActList::CanPaste(int kind, int mode, int) const {
  if (IsLocked()) return FALSE;
  if (mode & 2)
    for (const auto& item : m_items->m_items)
      if (item->IsLocked()) return FALSE;
  return (mode & 3) != 0 && (kind == 6 || kind == 7) ? TRUE : FALSE;
}

void CActList::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitActList(this);
}

std::string CActList::GetXmlText(CExtendedSelection* selection) {
  std::string text;
  for (const auto& item : m_items->m_items) text += item->GetXmlText(selection);
  return text;
}

// The list has one search field of its own, the head of the step's comment; the lines are searched
// through their items.
BOOL CActList::GetSearchText(int field, std::string& text, int) const {
  if (field != 0 || !m_step) return FALSE;
  text = m_step->GetCommentHead();
  return TRUE;
}

BOOL CActList::ReplaceSearchText(int field, const std::string& text) {
  if (field != 0 || !m_step || text == m_step->GetCommentHead()) return FALSE;
  m_step->SetCommentHead(text);
  return TRUE;
}

void CActList::GetSearchPos(CSearchPos& pos) { pos = {kSearchAction, this, m_step, m_searchField, m_searchChar}; }

void CActList::GetSearchEnd(int& field, int& character, int) const {
  field = 0;
  character = m_step ? CountChars(m_step->GetCommentHead()) : 0;
}

// Restores the rule that m_line is the index plus 1 and m_list is this list. Code that changes
// m_items has to call it before anyone asks an item for its line.
void CActList::Renumber() {
  auto& items = m_items->m_items;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i]->m_line = static_cast<int>(i) + 1;
    items[i]->m_list = this;
  }
}

CActItem* CActList::InsertItem(std::unique_ptr<CActItem> item, int position) {
  if (!item) return nullptr;
  auto& items = m_items->m_items;
  if (position != -1 && (position < 1 || position > GetCount() + 1))
    throw std::out_of_range("action list position " + std::to_string(position));
  CActItem* raw = item.get();
  const size_t at = position == -1 ? items.size() : static_cast<size_t>(position - 1);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  Renumber();
  return raw;
}

// A position outside the list gives null instead of throwing. Otherwise the caller becomes the
// owner of the item.
std::unique_ptr<CActItem> CActList::RemoveAt(int position) {
  auto& items = m_items->m_items;
  if (position < 1 || position > GetCount()) return nullptr;
  const auto it = items.begin() + (position - 1);
  std::unique_ptr<CActItem> removed = std::move(*it);
  items.erase(it);
  Renumber();
  return removed;
}

// Looks for the object itself rather than trusting its m_line, so an item that is not in this list
// gives null and changes nothing.
std::unique_ptr<CActItem> CActList::RemoveItem(CActItem* item) {
  auto& items = m_items->m_items;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == item) return RemoveAt(static_cast<int>(i) + 1);
  return nullptr;
}

// The previous list and its items are destroyed here, so pointers to them end. Null leaves an
// empty list.
CActItemList* CActList::SetItemList(std::unique_ptr<CActItemList> list) {
  m_items = list ? std::move(list) : std::make_unique<CActItemList>();
  Renumber();
  return m_items.get();
}

BOOL CActList::CheckSyntax(CCheckJob* job) {
  if (job) {
    // A reference into the job: the line check copies this record for each message it files, so
    // the location set here goes into all of them.
    CCompileMessageRecord& record = job->GetMessageRecord();
    record.locationClass = 400;
    record.locationObject = m_step;
  }
  BOOL ok = TRUE;
  const auto& items = m_items->m_items;
  for (size_t i = 0; i < items.size(); ++i) {
    // The index counts from 0, unlike m_line. The loop goes on after a failed line so that later
    // lines are checked and report too.
    if (job) job->GetMessageRecord().locationWord = static_cast<int32_t>(i);
    if (!items[i]->Check(job)) ok = FALSE;
  }
  return ok;
}

BOOL CActList::AreContiguous(const std::vector<CLObject*>& selected) const {
  const std::unordered_set<const CLObject*> members(selected.begin(), selected.end());
  if (members.empty()) return FALSE;
  // Any member can start the walk: the answer is the same for every one.
  const CLObject* first = selected.front();
  if (!first || first->GetType() != kTypeAction) return FALSE;
  const auto* start = static_cast<const CActItem*>(first);
  // Confirms that the item really stands at its stored line in this list, since both walks start
  // from that number.
  if (start->m_list != this || GetItem(start->m_line - 1) != start) return FALSE;
  size_t met = 1;
  for (int i = start->m_line; i < GetCount() && members.count(GetItem(i)); ++i) ++met;
  for (int i = start->m_line - 2; i >= 0 && members.count(GetItem(i)); --i) ++met;
  return met == members.size() ? TRUE : FALSE;
}
