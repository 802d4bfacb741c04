// The interaction strategies of the chart views. A strategy decides, for one
// kind of view, what a click, a Shift or Ctrl click, a key or a rubber band
// selects, which figures may be selected together, what a selection grows
// into, and which edit command a delete, cut, paste or drop on the current
// selection makes. The view makes its strategy together with its selection
// set and deletes it with the view; the set forwards every gesture and edit
// request to it.
//
// CDetailStrategy: the step detail view; CPermanentStrategy: the permanent
// instructions view; CStructureStrategy: the overview, chain overview and
// single-chain views.
//
// The gesture state (anchor, pressed object, tracking and extending flags,
// track rectangle, marked conditions, selection mode, start selection) is
// kept by the strategy, one strategy per selection set.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "edit/selection/sel_view.h"
#include "edit/selection/selection_state.h"
#include "platform/base/geometry.h"

class CGrObj;
class CLObject;
class CModelDescription;
class CModelDoc;
class CNode;
class CSelectionTracker;
class CTqCommand;
class CViewSelSet;
class CClipboardObj;

// Figure classes (GetFigureClass).
enum SelFigureClass : int {
  kFigClassNone = 0,
  kFigClassCondition = 1,
  kFigClassAction = 2,
  kFigClassStructure = 3,
  kFigClassComment = 4,
};

// Selection modes of a gesture.
enum SelMode : int {
  kSelModeNone = 0,
  kSelModeToggle = 1,
  kSelModeExtend = 2,
  kSelModeReplace = 3,
};

// The caller's extra bits of a gesture's flag word.
inline constexpr int kSelFlagAlt = 0x100000;
inline constexpr int kSelFlagRepeat = 0x200000;

// Drop effects.
inline constexpr unsigned kDropCopy = 1;
inline constexpr unsigned kDropMove = 2;
inline constexpr unsigned kDropLink = 4;
inline constexpr unsigned kDropScroll = 0x80000000u;

// Key state bits of a drop.
inline constexpr unsigned kKeyShift = 4;
inline constexpr unsigned kKeyControl = 8;

class CSelStrategy : public ISelStrategy {
 public:
  CSelStrategy(CViewSelSet* set, IStrategyView* view);
  ~CSelStrategy() override;
  CSelStrategy(const CSelStrategy&) = delete;
  CSelStrategy& operator=(const CSelStrategy&) = delete;

  // ---- virtual operations -------------------------------------------------------------
  virtual int GetFigureClass(const CGrObj* figure) const;
  std::unique_ptr<CTqCommand> CreateDeleteCommand(CModelDoc* doc) override = 0;
  bool CanDelete() override = 0;
  std::unique_ptr<CTqCommand> CreateDeleteContentCommand(CModelDoc* doc) override = 0;
  bool CanDeleteContent() override = 0;
  bool CanCopy() override = 0;
  bool CanCut() override = 0;
  bool CanPaste(int& intoFlag) override = 0;
  int CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects) override = 0;
  std::unique_ptr<CTqCommand> CreateDropCommand(CGrObj* figure, CModelDoc* doc, const std::string& description,
                                                int nodeNumber, int branchKind) override;
  std::unique_ptr<CTqCommand> CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                 CModelDoc* doc, int mode,
                                                 CModelDescription& objects) override;
  std::unique_ptr<CTqCommand> CreatePasteContentCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                        CModelDoc* doc,
                                                        CModelDescription& objects) override;
  int GetDragEffects() override;
  virtual int SelectInRect(const CRect& rect);
  virtual void SelectBetween(CGrObj* from, CGrObj* to);
  // The rubber band: BeginTracking answers the toggle flag; TrackRect
  // takes the rectangle in device units and answers the figures caught.
  virtual int TrackRect(const CRect& device);
  virtual void EndTracking();
  virtual int BeginTracking();
  int OnClick(CGrObj* figure, int flags, bool broadcast, bool ensureVisible) override;
  virtual void SetAnchor(CLObject* object);
  virtual void SetAnchorFigure(CGrObj* figure);
  virtual CGrObj* GetAnchorFigure();
  bool CanActivateControl(CGrObj* figure) override;
  void OnSelectWithoutFocus(CGrObj* figure) override {}
  virtual bool CanAddToSelection(CGrObj* figure) = 0;
  virtual bool IsExtendGesture(int flags) const;
  virtual void ClearStartSelection();
  virtual void SaveStartSelection();
  virtual void FilterSelection(std::vector<CGrObj*>& figures);
  virtual void ExtendSelection(std::vector<CGrObj*>& figures) = 0;

  // ---- the gesture state ---------------------------------------------------------------
  CViewSelSet* GetSelectionSet() const { return m_set; }
  IStrategyView* GetView() const { return m_view; }
  CLObject* GetAnchorObject() const { return m_anchor; }
  CLObject* GetPressedObject() const { return m_pressed; }
  void SetPressedObject(CLObject* object) { m_pressed = object; }
  int GetSelectionMode() const { return m_mode; }
  bool IsTracking() const { return m_tracking != 0; }
  bool IsExtending() const { return m_extending != 0; }
  const CRect& GetTrackRect() const { return m_trackRect; }
  const std::vector<CGrObj*>& GetMarkedConditions() const { return m_markedConditions; }
  const std::vector<CGrObj*>& GetStartSelection() const { return m_startSelection; }
  // The tracker of the running rubber band (the selection set's), none
  // outside one.
  void SetTracker(CSelectionTracker* tracker) { m_tracker = tracker; }
  CSelectionTracker* GetTracker() const { return m_tracker; }
  // The flag word of the last click, shared by every strategy.
  static int GetLastClickFlags();

 protected:
  // Helpers of the strategies.
  CLObject* ModelOf(const CGrObj* figure) const;
  int TypeOf(const CGrObj* figure) const;
  bool IsConditionFigure(const CGrObj* figure) const;
  bool IsMarkedWhole(const CGrObj* figure) const;
  void MarkWholeCondition(CGrObj* figure);
  const std::vector<CGrObj*>& Selected() const;
  CGrObj* FigureOf(const CLObject* object) const;
  void AbsorbActionItems(std::vector<CGrObj*>& figures);
  void GroupContainers(std::vector<CGrObj*>& figures);
  static bool Contains(const std::vector<CGrObj*>& figures, const CGrObj* figure);
  static void Remove(std::vector<CGrObj*>& figures, const CGrObj* figure);
  bool AnyCanCopy() const;
  bool AnyCanCut() const;
  // The edit decisions the kinds share.
  bool ContentHolderHasContent() const;
  std::unique_ptr<CTqCommand> DeleteContentCommand(CModelDoc* doc) const;
  // Which selected conditions are selected as a whole and which hand the
  // rubber band to their control; the step detail rules count an action
  // list as one more container and look at every condition.
  void MarkConditions(std::vector<CGrObj*>& figures, bool detailRules);
  static int ChooseDropEffect(DWORD keyState, int allowed, int accepted);
  // Where a payload would land on a figure: its model object, the effect
  // chosen, the payload's format and the drop position (0: no drop).
  struct CDropPlace {
    CLObject* object = nullptr;
    int effect = 0;
    int format = -1;
    int position = 0;
  };
  CDropPlace DropPlace(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects,
                       bool refuseLinkOnly) const;
  // The clipboard's format for a paste at the selection: 0 when it cannot
  // be pasted (nothing on the clipboard, or no selected figure accepts the
  // format; emptyAccepts: an empty selection accepts every format), 1 when
  // it goes into the one active condition's control, -1 when the kind's
  // rules decide.
  int PasteFormat(bool emptyAccepts, int& format) const;

  CViewSelSet* m_set;
  IStrategyView* m_view;
  CLObject* m_anchor = nullptr;
  CLObject* m_pressed = nullptr;
  int m_tracking = 0;
  int m_extending = 0;
  CRect m_trackRect;
  std::vector<CGrObj*> m_markedConditions;
  int m_mode = kSelModeNone;
  std::vector<CGrObj*> m_startSelection;
  CSelectionTracker* m_tracker = nullptr;
};

class CDetailStrategy : public CSelStrategy {
 public:
  using CSelStrategy::CSelStrategy;

  std::unique_ptr<CTqCommand> CreateDeleteCommand(CModelDoc* doc) override;
  bool CanDelete() override;
  std::unique_ptr<CTqCommand> CreateDeleteContentCommand(CModelDoc* doc) override;
  bool CanDeleteContent() override;
  bool CanCopy() override;
  bool CanCut() override;
  bool CanPaste(int& intoFlag) override;
  int CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects) override;
  std::unique_ptr<CTqCommand> CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                 CModelDoc* doc, int mode,
                                                 CModelDescription& objects) override;
  std::unique_ptr<CTqCommand> CreatePasteContentCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                        CModelDoc* doc,
                                                        CModelDescription& objects) override;
  int GetDragEffects() override;
  CGrObj* GetAnchorFigure() override;
  bool CanAddToSelection(CGrObj* figure) override;
  void ExtendSelection(std::vector<CGrObj*>& figures) override;
  virtual void MarkConditionsInRect(std::vector<CGrObj*>& figures);
};

class CPermanentStrategy : public CDetailStrategy {
 public:
  using CDetailStrategy::CDetailStrategy;

  std::unique_ptr<CTqCommand> CreateDeleteCommand(CModelDoc* doc) override;
  bool CanDelete() override;
  std::unique_ptr<CTqCommand> CreateDeleteContentCommand(CModelDoc* doc) override;
  bool CanDeleteContent() override;
  bool CanCopy() override;
  bool CanCut() override;
  bool CanPaste(int& intoFlag) override;
  int CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects) override;
  std::unique_ptr<CTqCommand> CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                 CModelDoc* doc, int mode,
                                                 CModelDescription& objects) override;
  void OnSelectWithoutFocus(CGrObj* figure) override;
  bool CanAddToSelection(CGrObj* figure) override;
  void ExtendSelection(std::vector<CGrObj*>& figures) override;
  virtual void DropPermanentLists(std::vector<CGrObj*>& figures);
};

class CStructureStrategy : public CSelStrategy {
 public:
  using CSelStrategy::CSelStrategy;

  std::unique_ptr<CTqCommand> CreateDeleteCommand(CModelDoc* doc) override;
  bool CanDelete() override;
  std::unique_ptr<CTqCommand> CreateDeleteContentCommand(CModelDoc* doc) override;
  bool CanDeleteContent() override;
  bool CanCopy() override;
  bool CanCut() override;
  bool CanPaste(int& intoFlag) override;
  int CanDrop(CGrObj* figure, CClipboardObj* payload, DWORD keyState, int x, int y, int allowedEffects) override;
  std::unique_ptr<CTqCommand> CreateDropCommand(CGrObj* figure, CModelDoc* doc, const std::string& description,
                                                int nodeNumber, int branchKind) override;
  std::unique_ptr<CTqCommand> CreatePasteCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                 CModelDoc* doc, int mode,
                                                 CModelDescription& objects) override;
  std::unique_ptr<CTqCommand> CreatePasteContentCommand(const std::vector<CGrObj*>& figures, int formatIndex,
                                                        CModelDoc* doc,
                                                        CModelDescription& objects) override;
  CGrObj* GetAnchorFigure() override;
  bool CanAddToSelection(CGrObj* figure) override;
  void ExtendSelection(std::vector<CGrObj*>& figures) override;
  virtual void MarkConditionsInRect(std::vector<CGrObj*>& figures);
};
