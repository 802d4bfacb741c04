// The clipboard manager of a chart view: copy, cut and paste of the view's
// selection, the drag that starts in the view and the drops that arrive in
// it. The objects travel as chart XML (CModelDescription) through a
// clipboard store: the window layer's clipboard, or the data of one drag.
// What comes back is read by the chart XML reader only; data that does not
// build changes nothing.
//
// A condition whose control is active in the view keeps its own clipboard:
// copy, cut and paste with such a condition selected alone go to the
// condition figure, and the chart formats are not touched.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "edit/clipboard/clip_payload.h"
#include "model/chart_xml.h"

class CGrObj;
class CModelDoc;
class CViewSelSet;

// Drop effects as the drag and drop of the window layer knows them.
inline constexpr int kDragEffectNone = 0;
inline constexpr int kDragEffectCopy = 1;
inline constexpr int kDragEffectMove = 2;
inline constexpr int kDragEffectLink = 4;

// A clipboard store in memory: the data of one drag before the window
// layer hands them on, and what a drop target received.
class CMemoryClipStore : public IClipboardStore {
 public:
  bool Offers(int formatIndex) override { return m_data.count(formatIndex) != 0; }
  bool Read(int formatIndex, std::string& bytes) override;
  bool Write(int formatIndex, const std::string& text) override;
  const std::map<int, std::string>& GetData() const { return m_data; }
  bool IsEmpty() const { return m_data.empty(); }

 private:
  std::map<int, std::string> m_data;
};

// The drag state a document keeps while a drag that started in one of its
// views runs: the source's selection set, and whether a drop inside the
// document already moved the objects (the source then deletes nothing).
class IDragDocument {
 public:
  virtual ~IDragDocument() = default;
  virtual CViewSelSet* GetDragSourceSet() = 0;
  virtual void SetDragSourceSet(CViewSelSet* set) = 0;
  virtual bool IsDropHandled() = 0;
  virtual void SetDropHandled(bool handled) = 0;
  // A read-only (or online) document keeps the source of a move.
  virtual bool IsReadOnlyOrOnline() = 0;
};
// The drag side of a chart document; null for a document that has none.
IDragDocument* DragDocumentOf(CModelDoc* doc);

// The window layer's drag: runs the modal drag of the data from the current
// mouse press and answers the effect the target chose (0 when cancelled).
class IChartDragSource {
 public:
  virtual ~IChartDragSource() = default;
  virtual int DoDragDrop(const CMemoryClipStore& data, int allowedEffects) = 0;
};

// What a link drop's payload names: the node (its number) whose path is
// to close a branch, and the kind (0 simultaneous, 1 alternative; -1 when
// the payload names no single step or transition).
int ReadLinkTarget(const CClipboardPayload& payload, int& nodeNumber);

// The mapping of a proposed drop effect onto the effects a drag source
// offers: the proposal when offered, else copy and move stand in for each
// other, then link; 0 when nothing fits.
int MapDropEffect(int proposed, int offered);

class CClipboardManager {
 public:
  // clipboard: the store copy, cut and paste use (null: none, copies
  // fail and nothing is pasted); drags: the window layer's drag (null: no
  // drags).
  explicit CClipboardManager(IClipboardStore* clipboard = nullptr, IChartDragSource* drags = nullptr);
  ~CClipboardManager();
  CClipboardManager(const CClipboardManager&) = delete;
  CClipboardManager& operator=(const CClipboardManager&) = delete;

  // Copies the selection of the set; 1 when something was written.
  int Copy(CViewSelSet& set);
  // Copies and deletes the selection as one undoable command (a selection
  // that cannot be deleted is only copied); 1 on success.
  int Cut(CViewSelSet& set, CModelDoc* doc);
  // Whether the clipboard's data may be pasted at the set's selection
  // (the strategy decides); intoFlag as CViewSelSet::CanPaste.
  bool CanPaste(CViewSelSet& set, int& intoFlag);
  // Pastes the clipboard's data at the selection (intoFlag: behind the
  // selection rather than into one step or transition); 1 when a paste
  // command ran. Data that does not build give a message through the
  // document and leave the block as it was.
  int Paste(CViewSelSet& set, int intoFlag, CModelDoc* doc);
  // A drop of a drag's payload onto the target figure at its drop position
  // (1 above, 2 onto, 3 below, 4 text) with the effect; 1 when it ran.
  int Drop(CViewSelSet& set, CGrObj* target, CClipboardObj& payload, int effect, int position, CModelDoc* doc, int x,
           int y);
  // Drags the selection (the view's mouse press started it); 1 when the
  // drag ended in a drop.
  int StartDrag(CViewSelSet& set, CModelDoc* doc);
  // Whether pasted objects belong to the chains or to the permanent
  // instructions, from the set's view kind and the target figure.
  void SetPasteContext(CGrObj* target, CViewSelSet& set);

  IClipboardStore* GetClipboard() const;
  CModelDescription& GetDescription() { return *m_description; }

 private:
  // The condition figure when exactly one condition is selected and its
  // control is active in the view; else null.
  CGrObj* ActiveCondition(CViewSelSet& set) const;

  IClipboardStore* m_clipboard;
  IChartDragSource* m_drags;
  std::unique_ptr<CExtendedSelection> m_selection;
  std::unique_ptr<CModelDescription> m_description;
};
