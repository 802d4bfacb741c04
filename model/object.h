// Base of every object of the chart model: type code, owning document,
// online state, paste answers, and the four neighbour links of objects that
// stand in a chain.
#pragma once

#include <memory>
#include <string>

#include "edit/delete_commands.h"
#include "graphics/figures.h"
#include "online/status_requests.h"

#include "platform/base/types.h"

class CModelDoc;
class CModelVisitor;
class CNode;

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
  virtual std::unique_ptr<CGrObj> CreateGrObj(int x, int y, CLayoutContext* ctx) { return nullptr; }
  // A new delete command for the object, null when it cannot be deleted on
  // its own. The second argument is not read.
  virtual std::unique_ptr<CTqCommand> CreateDeleteCmd(CModelDoc* doc, int unused = 0) { return nullptr; }
  // Adds the object's online status requests; the count of requests added.
  virtual int AddStatusRequests(CStatusReqContext* ctx) { return 0; }
  // Calls the visitor's operation for the object's class; nothing without one.
  virtual void Accept(CModelVisitor* visitor) {}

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
