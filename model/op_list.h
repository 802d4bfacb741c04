// A permanent instruction list of a block: the conditions and block calls
// that run in every cycle, before the chains (at the begin) or after them
// (at the end). The list owns its entries.
#pragma once

#include <memory>
#include <vector>

#include "model/object.h"

class COpList : public CLObject {
 public:
  COpList(CModelDoc* doc, BOOL atEnd) : CLObject(doc), m_atEnd(atEnd) {}

  int GetType() const override { return kTypePermList; }
  CNode* GetOwnerNode() override { return nullptr; }
  // Kind 800 at the begin, 900 at the end, number -1; the sub-index and
  // the last field stay as the caller set them.
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return HasContent(); }
  BOOL AcceptsPasteType(int kind) const override { return kind == 3 || kind == 4 || kind == 5 || kind == 7; }
  int GetPasteType() const override { return 3; }
  BOOL CanPaste(int kind, int mode, int place) const override;
  void Accept(CModelVisitor* visitor) override;
  // Not built yet: throws CNotBuiltError.
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;

  // The block's operand tables are not built yet: throws CNotBuiltError.
  void UpdateOperandTable() override;
  // The list has no text of its own.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override { return FALSE; }
  BOOL ReplaceSearchText(int field, const std::string& text) override { return FALSE; }
  // Kind 17 with the list itself, no owner.
  void GetSearchPos(CSearchPos& pos) override;

  BOOL HasContent() const override { return m_entries.empty() ? FALSE : TRUE; }
  BOOL IsAtEnd() const { return m_atEnd; }
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // Null outside 0 .. count - 1.
  CLObject* GetAt(int index) const;
  // Appends and answers the new index; -1 for no entry. An entry handed
  // over cannot already stand in the list.
  int Add(std::unique_ptr<CLObject> entry);
  // TRUE and the index when the entry stands in the list.
  BOOL Find(const CLObject* entry, int& index) const;

 private:
  std::vector<std::unique_ptr<CLObject>> m_entries;
  BOOL m_atEnd;
};
