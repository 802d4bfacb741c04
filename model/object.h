// Base of every object of the chart model: type code, owning document,
// online state, paste answers, and the four neighbour links of objects that
// stand in a chain.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/figure_factory.h"
#include "model/status_req_list.h"
#include "model/tq_command.h"
#include "platform/base/types.h"

class CCallParamString;
class CCallString;
class CExtendedSelection;
class CModelDoc;
class CModelVisitor;
class CNode;
class CSyntaxOpd;
struct COperandInfo;
struct CSearchPos;

// Type codes answered by GetType. 0 to 8 are the node kinds.
enum CLObjectType : int {
  kTypeComment = -1,
  kTypeStep = 0,
  kTypeTransition = 1,
  kTypeSimBegin = 2,
  kTypeSimEnd = 3,
  kTypeAltBegin = 4,
  kTypeAltEnd = 5,
  kTypeJump = 6,
  kTypeDestOfJump = 7,
  kTypeChainEnd = 8,
  kTypeAction = 9,
  kTypeCall = 10,
  kTypeActList = 11,
  kTypeStepComment = 12,
  kTypeCondition = 13,
  kTypePermList = 14,
  kTypeNetwork = 15,
};

// Chart location of an object.
struct CLocation {
  LONG lead = 0;
  LONG number = 0;
  LONG kind = 0;
  LONG sub = 0;
  LONG last = 0;
};

// Online state of an object; the changed flag keeps the result of the last
// write only.
struct COnlineState {
  LONG state = 1;
  LONG value = 0;
  LONG changed = 0;
};

class CLObject {
 public:
  explicit CLObject(CModelDoc* doc) : m_doc(doc) {}
  virtual ~CLObject() = default;
  CLObject(const CLObject&) = delete;
  CLObject& operator=(const CLObject&) = delete;

  CModelDoc* GetDocument() const { return m_doc; }
  // The object's block was taken over by another document (CBlock::TakeOver):
  // it names that one from now on, as the one before may go.
  void RebindDocument(CModelDoc* doc) { m_doc = doc; }

  virtual int GetType() const = 0;
  virtual BOOL IsDeleted() const { return FALSE; }
  virtual BOOL CanDeleteChain() const { return FALSE; }
  virtual void SetOnlineState(LONG state);
  virtual LONG GetOnlineState() const { return m_online.state; }
  virtual void SetOnlineValue(LONG value);
  virtual CNode* GetOwnerNode() = 0;
  virtual void GetLocation(CLocation& loc) const = 0;
  virtual BOOL CanCopy() const { return FALSE; }
  virtual BOOL CanDelete() const { return FALSE; }
  virtual BOOL AcceptsPasteType(int kind) const { return FALSE; }
  virtual int GetPasteType() const { return 0; }
  virtual BOOL CanPaste(int kind, int mode, int place) const { return FALSE; }
  // The figure that draws the object; owned by the caller, null when none.
  virtual std::unique_ptr<IGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) { return nullptr; }
  // A new delete command for the object, null when it cannot be deleted on
  // its own.
  virtual std::unique_ptr<ITqCommand> CreateDeleteCmd(CModelDoc* doc) { return nullptr; }
  // Adds the object's online status requests; the count of requests added.
  virtual int AddStatusRequests(CStatusReqContext* ctx) { return 0; }
  // Calls the visitor's operation for the object's class; nothing without one.
  virtual void Accept(CModelVisitor* visitor) {}

  virtual BOOL HasContent() const { return FALSE; }

  // Operands: rebuilds the operand table the object owns; the operand text
  // at an index; fills the record of an operand (FALSE past the last one).
  virtual void UpdateOperandTable() {}
  virtual CSyntaxOpd* GetOperand(int index) { return nullptr; }
  virtual BOOL GetOperandInfo(COperandInfo& info, int index) { return TRUE; }

  // Text search. Every object offers its texts as numbered fields; FALSE
  // when there is no such field, TRUE from ReplaceSearchText when the field
  // changed.
  virtual BOOL GetSearchText(int field, std::string& text, int variant = 0) const = 0;
  virtual BOOL ReplaceSearchText(int field, const std::string& text) = 0;
  // The texts of all fields from the first, as GetSearchText gives them one
  // by one; an object whose fields share costly work gives them in one pass.
  virtual void GetSearchTexts(std::vector<std::string>& texts, int variant = 0) const;
  virtual void GetSearchPos(CSearchPos& pos) = 0;
  // The cursor of a backward (End) and a forward (Begin) search through the
  // object.
  virtual void GetSearchEnd(int& field, int& character, int variant = 0) const {
    field = 0;
    character = -1;
  }
  virtual void GetSearchBegin(int& field, int& character) const {
    field = 0;
    character = -1;
  }
  // Whether the field at the cursor may be selected and replaced.
  virtual BOOL IsSearchPosValid() const { return TRUE; }

  // The object's element of the chart XML; empty for objects that write none.
  virtual std::string GetXmlText(CExtendedSelection* selection) { return {}; }

  // Calls and their parameters.
  virtual CCallParamString* GetParam(int index) { return nullptr; }
  virtual int GetParamCount() const { return 0; }
  // Gives the value to the first parameter with the formal name; its index,
  // -1 when there is none.
  virtual int FindParam(const std::string& formalName, const std::string& value) { return -1; }
  virtual void SetParamValue(const std::string& value, int index) {}
  virtual BOOL IsCall() const { return FALSE; }
  virtual CCallString* GetCallString() { return nullptr; }
  virtual void SetDisplayIndex(int index) {}

  // Search cursor on entering the object: the begin when searching forward,
  // the end (with the variant) when searching backward.
  void ResetSearchCursor(BOOL forward, int variant);
  // Search cursor at a text selection of a view: forward, a character of -1
  // moves on to the next field, and an empty selection steps the character
  // back by one; backward, a character of -1 steps back to the field before.
  void PlaceSearchCursor(int field, int character, int length, BOOL forward);

  LONG GetOnlineValue() const { return m_online.value; }
  LONG GetOnlineChanged() const { return m_online.changed; }
  BOOL IsLocked() const { return m_locked; }
  void SetLocked(BOOL locked) { m_locked = locked; }

  int m_searchField = 0;
  int m_searchChar = -1;

 protected:
  // Lock flag with a mode that has flag 2 or flag 4 refuses a paste.
  BOOL LockRefuses(int mode) const { return m_locked && (mode & 6) != 0; }

 private:
  COnlineState m_online;
  CModelDoc* m_doc;
  BOOL m_locked = FALSE;
};

// Unlink flags.
enum : int {
  kUnlinkPred = 1,
  kUnlinkSucc = 2,
  kUnlinkLeft = 4,
  kUnlinkRight = 8,
};

class CLinkedObj : public CLObject {
 public:
  using CLObject::CLObject;

  // Makes every existing neighbour point back at this object.
  virtual void LinkIn();
  // Bridges over this object, one direction per flag; own links stay.
  virtual int Unlink(int flags);

  // Only chain nodes are linked, so the links name nodes.
  CNode* m_pred = nullptr;
  CNode* m_succ = nullptr;
  CNode* m_right = nullptr;
  CNode* m_left = nullptr;
};

// Texts of the block source writer: quoted symbols lose inner double quotes
// (an empty one becomes "#3#"), index lists with ", " lose their blanks.
std::string NormalizeQuotedSymbols(const std::string& text);
std::string CompactIndexLists(const std::string& text);
