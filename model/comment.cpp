#include "model/comment.h"

#include "model/model_doc.h"
#include "model/step.h"
#include "model/visitor.h"
#include "platform/base/codepage.h"
#include "platform/resources/language_resources.h"

int CountChars(const std::string& text) {
  int n = 0;
  for (size_t pos = 0; pos < text.size(); ++n) tk::DecodeUtf8(text, pos);
  return n;
}

std::string ModelResourceText(unsigned id, const std::string& fallback) {
  return tk::resources::AppResources().LoadString(static_cast<UINT>(id)).value_or(fallback);
}

void CComment::SetText(const std::string& text) { m_text = TruncateChars(text, kMaxCommentLength); }

BOOL CComment::GetSearchText(int field, std::string& text, int) const {
  if (field != 0) return FALSE;
  text = m_text;
  return TRUE;
}

BOOL CComment::ReplaceSearchText(int field, const std::string& text) {
  if (field != 0 || text == m_text) return FALSE;
  SetText(text);
  return TRUE;
}

void CComment::GetSearchEnd(int& field, int& character, int) const {
  field = 0;
  character = CountChars(m_text);
}

CBlockComment::CBlockComment(CModelDoc* doc) : CComment(doc) { SetText(ModelResourceText(50170)); }

void CBlockComment::GetLocation(CLocation& loc) const {
  loc.number = 0;
  loc.kind = 910;
  loc.sub = 0;
  loc.last = 0;
}

std::unique_ptr<IGrObj> CBlockComment::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateBlockCommentFigure(this, x, y, ctx);
}

void CBlockComment::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitBlockComment(this);
}

void CBlockComment::GetSearchPos(CSearchPos& pos) {
  pos = {kSearchBlockComment, this, nullptr, m_searchField, m_searchChar};
}

CStepComment::CStepComment(CModelDoc* doc) : CComment(doc) { SetText(ModelResourceText(50171)); }

CNode* CStepComment::GetOwnerNode() { return m_step; }

void CStepComment::GetLocation(CLocation& loc) const {
  loc.number = m_step ? m_step->GetNumber() : 0;
  loc.kind = 920;
  loc.sub = 0;
  loc.last = 0;
}

std::unique_ptr<IGrObj> CStepComment::CreateGrObj(int x, int y, CLayoutContext* ctx) {
  return FiguresOf(GetDocument()).CreateStepCommentFigure(this, x, y, ctx);
}

void CStepComment::Accept(CModelVisitor* visitor) {
  if (visitor) visitor->VisitStepComment(this);
}

void CStepComment::GetSearchPos(CSearchPos& pos) {
  pos = {kSearchStepComment, this, m_step, m_searchField, m_searchChar};
}
