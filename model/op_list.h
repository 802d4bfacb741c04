// A permanent instruction list of a block: the conditions (CPermanentKop)
// and block calls (CFunctionCall) that run in every cycle, before the chains
// (at the begin) or after them (at the end). The list owns its entries; an
// entry stands at most once in it.
#pragma once

#include <memory>
#include <vector>

#include "model/object.h"

class CBlock;
class IGrObj;

class COpList : public CLObject {
 public:
  COpList(CModelDoc* doc, BOOL atEnd) : CLObject(doc), m_atEnd(atEnd) {}
  ~COpList() override = default;

  int GetType() const override { return kTypePermList; }
  CNode* GetOwnerNode() override { return nullptr; }
  // Kind 800 at the begin, 900 at the end, number -1; the sub-index and
  // the last field stay as the caller set them.
  void GetLocation(CLocation& loc) const override;
  BOOL CanCopy() const override { return HasContent(); }
  BOOL AcceptsPasteType(int kind) const override { return kind == 3 || kind == 4 || kind == 5 || kind == 7; }
  int GetPasteType() const override { return 3; }
  // Mode flag 1 or 2 and a kind the list accepts; lock and place are not
  // looked at.
  BOOL CanPaste(int kind, int mode, int place) const override;
  void Accept(CModelVisitor* visitor) override;
  // The figure of the list without parent figure.
  std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) override;
  // The list's figure under a parent figure (its parent link set, without
  // frame), and the figure of the list as an item of a window.
  virtual std::unique_ptr<IGrObj> CreateGrListWithParent(IGrObj* parent, int x, int y, CLayoutContext* ctx);
  virtual std::unique_ptr<IGrObj> CreateGrListItem(void* window, int x, int y, CLayoutContext* ctx);

  // Notifies the block's operand table of this list; not built yet: throws
  // CNotBuiltError.
  void UpdateOperandTable() override;
  // The list has no text of its own.
  BOOL GetSearchText(int field, std::string& text, int variant = 0) const override { return FALSE; }
  BOOL ReplaceSearchText(int field, const std::string& text) override { return FALSE; }
  // Kind 17 with the list itself, no owner.
  void GetSearchPos(CSearchPos& pos) override;

  BOOL HasContent() const override { return m_entries.empty() ? FALSE : TRUE; }
  BOOL IsAtEnd() const { return m_atEnd; }
  // The block of the list's document; null without document.
  CBlock* GetBlock() const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // Null outside 0 .. count - 1.
  CLObject* GetAt(int index) const;
  // Appends and answers the new index; -1 (nothing added) for no entry or
  // one already in the list (the list keeps its one entry).
  int Add(std::unique_ptr<CLObject> entry);
  // Inserts at `index` (clamped to 0 .. count); nothing for an entry
  // already in the list (the list keeps its one entry).
  void InsertAt(int index, std::unique_ptr<CLObject> entry);
  // Takes the entry out and hands it over; the index must be valid.
  std::unique_ptr<CLObject> RemoveAt(int index);
  // TRUE and the index when the entry stands in the list.
  BOOL Find(const CLObject* entry, int& index) const;
  // Hands every entry over without deleting it, in list order.
  std::vector<std::unique_ptr<CLObject>> RemoveAll();
  // Removes and deletes every entry.
  void DeleteAll();
  // Takes the other list's at-end flag and moves its entries over (the
  // same objects; ones already here stay with the other list).
  void CopyFrom(COpList& other);
  // Whether the selected objects form one unbroken run of the list.
  BOOL IsContiguousSelection(const std::vector<CLObject*>& selected) const;

 private:
  std::vector<std::unique_ptr<CLObject>> m_entries;
  BOOL m_atEnd;
};
