// Sub-condition insertion: a condition (or condition XML) pasted or dropped
// onto an element is merged into the network there. The caller reads the
// pasted network into the target condition, detached; the commands link it
// in, drop the parts the network keeps of its own (start element, coil or
// target) and check the inserted elements afterwards.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "condition/model/commands/cmd_zem.h"
#include "condition/model/elements/element.h"
#include "platform/com/com_ptr.h"

namespace zem {

class CCondition;

// A network read into a condition but not yet part of its network: the
// element objects (held) and the start element. Discard marks every element
// deleted and lets go of it.
struct DetachedNetwork {
  std::vector<tk::com::ComPtr<IUnknown>> elements;
  CElement* start = nullptr;
  bool empty() const { return start == nullptr; }
  void Discard();
};

// What the paste rules read of the pasted condition.
struct PastedConditionInfo {
  LONG elementCount = 0;
  bool hasStart = false;
  bool hasTarget = false;  // a real target (not the empty one)
  LONG openBranches = 0;
  bool preConnect = false;
  // The start element of the pasted network as the rules see it (in the
  // pasted condition or in a trial read of the XML).
  CElement* start = nullptr;
};

// ---- insertion rules (replace flag 0 for paste and drop) ----
// LAD: whether the sub-network's coil fits the one at the target.
bool KopIsCoilCompatible(CElement* target, CElement* sourceStart);
bool KopCanInsertSubCondition(CElement* target, LONG replace, CElement* sourceStart);
bool FupCanInsertSubCondition(CElement* target, LONG replace, const PastedConditionInfo& source);

// The sub-condition commands: the base holds the target element, the
// replace flag and the detached sub-network until it is linked in.
class CCmdInsertSubCnd : public CCmdZem {
 public:
  CCmdInsertSubCnd(CCondition* condition, LONG origin) : CCmdZem(condition, origin) {}
  ~CCmdInsertSubCnd() override { sub_.Discard(); }
  void SetTarget(CElement* target) { target_ = target; }
  void SetReplace(LONG replace) { replace_ = replace; }
  void SetSubNetwork(DetachedNetwork sub) {
    sub_.Discard();
    sub_ = std::move(sub);
  }
  void SetSourceInfo(const PastedConditionInfo& info) { source_ = info; }
  // Checks the inserted elements (all of them after a whole network).
  void AfterExecute() override;

 protected:
  // Not for a clone, outside edit mode or under a structure lock.
  bool ConditionTakesChanges() const;
  // The condition takes every element of the sub-network; answers the set
  // of inserted elements.
  std::set<CElement*> AdoptSubNetwork();
  // The whole network becomes the sub-network (ObjectDeleted for every old
  // element with an id).
  void ReplaceWholeNetwork();

  CElement* target_ = nullptr;
  LONG replace_ = 0;
  DetachedNetwork sub_;
  PastedConditionInfo source_;
  std::vector<CElement*> inserted_;
  bool wholeNetworkReplaced_ = false;
};

// LAD: rows, branches and coils.
class CCmdInsertSubCndKop final : public CCmdInsertSubCnd {
 public:
  using CCmdInsertSubCnd::CCmdInsertSubCnd;
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;

 private:
  void LinkAtBoxInput();
};

// FBD: boxes, pins and target boxes.
class CCmdInsertSubCndFup final : public CCmdInsertSubCnd {
 public:
  using CCmdInsertSubCnd::CCmdInsertSubCnd;
  std::string GetDescription() const override;
  bool CanExecute() override;

 protected:
  void DoExecute() override;
};

// ---- paste and drop of condition data at an element ----
// The element a paste goes to: the selected element's owner; with
// `allowShift` a LAD coil, open-branch or close element hands over to its
// left neighbour (null when it has none).
CElement* PasteReference(CElement* target, bool allowShift);
// The open-branch elements of the network that have an upper neighbour.
LONG OpenBranchesOf(CCondition* condition);

// `format` is the condition format or the XML format (CF_TEXT counts as
// XML); the target is the selected element. The check asks nothing of the
// model that it would change (the pasted condition included).
bool CanPasteSubCondition(CElement* target, LONG format, const VARIANT& data, LONG insertMode,
                          bool checkRoom);
// S_OK pasted (or nothing to paste), S_FALSE refused by the rules or by the
// room, E_FAIL without target or outside edit mode.
HRESULT PasteSubCondition(CElement* target, LONG format, const VARIANT& data, LONG insertMode, LONG origin);

}  // namespace zem
