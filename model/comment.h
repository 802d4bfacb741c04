// Comments of the model: the one comment of a block and the comment every
// step embeds. Both keep at most kMaxCommentLength characters.
#pragma once

#include <string>

#include "model/object.h"
#include "model/search_pos.h"

class CStep;

// Comments keep at most this many characters.
constexpr size_t kMaxCommentLength = 2048;

// First characters of a text, counted in characters of its Windows-1252 form.
std::string TruncateChars(const std::string& text, size_t count);
// Number of characters of a text.
int CountChars(const std::string& text);

// A model text of the language resources; the fall-back when the loaded
// resources lack the id.
std::string ModelResourceText(unsigned id, const std::string& fallback = {});

class CComment : public CLObject {
 public:
  using CLObject::CLObject;

  int GetType() const override { return kTypeComment; }
  CNode* GetOwnerNode() override { return nullptr; }

  std::string GetText() const { return m_text; }
  // Keeps the first kMaxCommentLength characters.
  void SetText(const std::string& text);

  // Field 0 is the text; FALSE for any other field.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override;
  BOOL ReplaceSearchText(int field, const std::string& text) override;
  void GetSearchEnd(int& field, int& character, int variant = 0) const override;
  void GetSearchPos(CSearchPos& pos) override {}

 private:
  std::string m_text;
};

class CBlockComment : public CComment {
 public:
  explicit CBlockComment(CModelDoc* doc);

  void GetLocation(CLocation& loc) const override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  void GetSearchPos(CSearchPos& pos) override;
};

class CStepComment : public CComment {
 public:
  explicit CStepComment(CModelDoc* doc);

  int GetType() const override { return kTypeStepComment; }
  CNode* GetOwnerNode() override;
  void GetLocation(CLocation& loc) const override;
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  void Accept(CModelVisitor* visitor) override;
  void GetSearchPos(CSearchPos& pos) override;

  void SetOwnerStep(CStep* step) { m_step = step; }
  CStep* GetOwnerStep() const { return m_step; }

 private:
  CStep* m_step = nullptr;
};
