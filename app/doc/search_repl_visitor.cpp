/*
 * Picks the text a search starts with from the one model object it visits. Each visit first asks
 * GetWordAtCaret, which reads the open in-place editor and leaves the text empty when none is
 * open; actions and conditions then fall back to their single operand. The derived visitor
 * replaces just that caret step and so shares the fallbacks. Every visit overwrites m_picked, even
 * with an empty text, so one visitor serves one object.
 */
#include "app/doc/search_repl_visitor.h"

#include <algorithm>
#include <vector>

#include "app/doc/xref.h"
#include "app/doc/xref_lookup.h"
#include "model/act_list.h"
#include "model/comment.h"
#include "model/edit_window.h"
#include "model/function_call.h"
#include "model/kop.h"
#include "model/part_detection.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/string_analyser.h"
#include "model/string_tokenizer.h"
#include "model/transition.h"

namespace {

// The selected characters of an editor are read up to this many.
constexpr std::size_t kMaxSelectedChars = 1024;

// Comments are cut into words at blanks, commas, parentheses, double
// quotes and line ends only.
class CCommentTokenizer : public CSimpleTokenizer {
 public:
  BOOL IsFunctionName(std::string_view) const override { return FALSE; }
  BOOL IsOperator(std::string_view) const override { return FALSE; }
  BOOL IsSeparator(char c) const override {
    return c == ' ' || c == ',' || c == '(' || c == ')' || c == '"' || c == '\n' || c == '\r';
  }
  BOOL IsOperatorChar(char) const override { return FALSE; }
  BOOL IsQuote(char) const override { return FALSE; }
};

// The first characters of a UTF-8 text, never cutting a character.
std::string FirstChars(const std::string& text, std::size_t count) {
  // Each round takes one lead byte and then its continuation bytes (10xxxxxx). "aäb" is 61 C3 A4
  // 62: with count 2 the position goes to 1, then to 2 and past A4 to 3, so "aä" comes back whole.
  std::size_t pos = 0;
  for (std::size_t n = 0; pos < text.size() && n < count; ++n) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return text.substr(0, pos);
}

long CharCount(const std::string& text) {
  // Counts the bytes that are not continuation bytes, which gives the number of characters in
  // valid UTF-8.
  return static_cast<long>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

const CSimpleTokenizer& LineTokenizer() {
  // Allocated once and not deleted, so the reference stays usable while other static objects are
  // torn down at exit.
  static const CSimpleTokenizer& tokenizer = *new CSimpleTokenizer();
  return tokenizer;
}

const CCommentTokenizer& CommentTokenizer() {
  static const CCommentTokenizer& tokenizer = *new CCommentTokenizer();
  return tokenizer;
}

}  // namespace

CSearchReplVisitor::CSearchReplVisitor(IXRefInfoView& view, bool select) : m_view(view), m_select(select) {}

void CSearchReplVisitor::GetWordAtCaret(std::string& text, CLObject*, const CStringTokenizer& tokenizer) {
  IEditWindow* window = m_view.IsEditing() ? m_view.GetEditWindow() : nullptr;
  if (window == nullptr) return;
  long start = 0, end = 0;
  window->GetSelection(start, end);
  if (start > end) std::swap(start, end);
  if (start < end) {
    // The selected characters of what is read of the editor's text.
    const std::string read = FirstChars(window->GetWindowText(), kMaxSelectedChars);
    // The selection counts characters, the string bytes, so both ends go through FirstChars. A
    // selection from 2 to 5 skips two characters and takes three; one that starts beyond the
    // characters read gives an empty text.
    const std::size_t head = FirstChars(read, static_cast<std::size_t>(start)).size();
    text = FirstChars(read.substr(head), static_cast<std::size_t>(end - start));
    return;
  }
  CTokenManager tokens(&tokenizer);
  CAllDetection detection;
  CStringAnalyser analyser(&detection, &tokens);
  analyser.AnalyseWindowText(*window);
  int from = 0, to = 0;
  std::string word;
  if (!analyser.GetPart(from, to, word, TRUE) || word.empty()) return;
  text = word;
  if (m_select) analyser.SelectInWindow(*window);
}

// The tokenizer passed in is ignored: operands are cut with a tokenizer and a detection of their
// own, whatever object is visited.
void CLocalXRefVisitor::GetWordAtCaret(std::string& text, CLObject* object, const CStringTokenizer&) {
  IEditWindow* window = m_view.IsEditing() ? m_view.GetEditWindow() : nullptr;
  if (window == nullptr) return;
  CSimpleTokenizer tokenizer;
  CTokenManager tokens(&tokenizer);
  COperandDetection detection;
  CStringAnalyser analyser(&detection, &tokens);
  analyser.AnalyseWindowText(*window);
  int start = 0, end = 0;
  std::string operand;
  if (!analyser.GetPart(start, end, operand, TRUE) || operand.empty()) return;
  // A called block's member: the block alone while the caret stands in the
  // part before the dot.
  auto* item = dynamic_cast<CActItem*>(object);
  const bool call = dynamic_cast<CFunctionCall*>(object) != nullptr || (item != nullptr && item->IsCall());
  const std::size_t dot = operand.find('.');
  int kind = 0, number = 0;
  // The member is cut only when the part before the dot parses as a block address. With the
  // operand at 0 and its dot at 3, a caret at 3 still gives the block alone, while a caret at 4
  // keeps the member.
  if (call && dot != std::string::npos && ParseXRefBlockAddress(operand.substr(0, dot), kind, number, TRUE)) {
    long selStart = 0, selEnd = 0;
    window->GetSelection(selStart, selEnd);
    if (static_cast<long>(dot) + start >= std::max(selStart, selEnd)) operand.resize(dot);
  }
  text = operand;
  if (!m_select) return;
  // The analyser counts bytes, the window characters.
  const std::string& whole = analyser.GetText();
  // For "ä A" with the operand at byte 3, the bytes before it hold two characters, so the
  // selection starts at 2.
  const long from = CharCount(whole.substr(0, static_cast<std::size_t>(start)));
  window->SetSelection(from, from + CharCount(operand));
}

void CSearchReplVisitor::PickAtCaret(CLObject* object, const CStringTokenizer& tokenizer) {
  std::string text;
  GetWordAtCaret(text, object, tokenizer);
  m_picked = text;
}

// Steps in only while no editor is open and nothing was picked. Exactly one selected operand
// counts, since several would leave the choice open, and its element must be of a type that
// carries an operand.
void CSearchReplVisitor::PickConditionOperand(CKop* kop) {
  if (m_view.IsEditing() || !m_picked.empty()) return;
  bool focused = false;
  std::vector<CXRefConditionOperand> operands;
  if (!m_view.GetSelectedConditionOperands(kop, focused, operands) || operands.size() != 1) return;
  if (!ConditionElementCarriesOperand(operands.front().ownerType)) return;
  m_picked = m_view.ShowsSymbols() ? operands.front().symbolic : operands.front().absolute;
}

void CSearchReplVisitor::VisitActItem(CActItem* item) {
  if (item == nullptr) return;
  PickAtCaret(item, LineTokenizer());
  // An open editor rules even when its caret gave nothing: the fallback would otherwise search for
  // text the user is not looking at.
  if (m_view.IsEditing() || !m_picked.empty()) return;
  // An action without a call and with one operand: that operand.
  if (item->IsCall() || item->HasOperand2() || item->GetOperand1().GetPartCount() != 1) return;
  if (CSyntaxOpd* operand = item->GetOperand(0)) m_picked = ShownOperandText(*operand, m_view.ShowsSymbols());
}

void CSearchReplVisitor::VisitActList(CActList* list) {
  if (list) PickAtCaret(list, LineTokenizer());
}

void CSearchReplVisitor::VisitBlockComment(CBlockComment* comment) {
  if (comment) PickAtCaret(comment, CommentTokenizer());
}

void CSearchReplVisitor::VisitStepComment(CStepComment* comment) {
  if (comment) PickAtCaret(comment, CommentTokenizer());
}

void CSearchReplVisitor::VisitFunctionCall(CFunctionCall* call) {
  if (call) PickAtCaret(call, LineTokenizer());
}

void CSearchReplVisitor::VisitKop(CKop* kop) {
  if (kop == nullptr) return;
  PickAtCaret(kop, LineTokenizer());
  PickConditionOperand(kop);
}

void CSearchReplVisitor::VisitPermanentKop(CPermanentKop* kop) { VisitKop(kop); }

void CSearchReplVisitor::VisitStep(CStep* step) {
  if (step) PickAtCaret(step, LineTokenizer());
}

void CSearchReplVisitor::VisitTransition(CTransition* trans) {
  if (trans) PickAtCaret(trans, LineTokenizer());
}
