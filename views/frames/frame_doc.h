// A block document as the frames see it. The document lives in the
// application above the views; the application hands each block window an
// implementation.
#pragma once

#include <optional>
#include <string>

#include "platform/base/types.h"
#include "platform/ui/accelerators.h"
#include "views/frames/frame_texts.h"

class CCompileMessageList;
class IIfxViewDocument;
class ICmdDocument;
class CTqTextView;
class CTqView;
class ICmdEditorView;
class IViewCompileMessages;

class CTTStatusCmdUI;
class IFrameDocument {
 public:
  virtual ~IFrameDocument() = default;
  // The caption parts of a block with a block link; null without one.
  virtual std::optional<CCaptionParts> CaptionParts() = 0;
  // The online status display is on.
  virtual bool StatusDisplayOn() = 0;
  // The block was opened online.
  virtual bool OpenedOnline() = 0;
  virtual bool IsReadOnlyOrOnline() = 0;
  // 3 LAD, 4 FBD.
  virtual int ConditionNotation() = 0;
  // The compile messages, with the document's compile state (0..4), title
  // and warning level for the message view.
  virtual CCompileMessageList* MessageList() = 0;
  virtual int CompileState() = 0;
  virtual std::string Title() = 0;
  virtual int WarningLevel() = 0;
  // The compile messages as the message view steps through them and goes
  // to their objects; null when the document offers none.
  virtual IViewCompileMessages* CompileMessages() { return nullptr; }
  // Asks to save changes: 1 go on, anything else cancelled.
  virtual int SaveModified() = 0;
  // The framework's close of the document (its windows go first).
  virtual void CloseDocument() = 0;

  // Gives a chart view of a block window the document's chart and a
  // drawing information of its own; false when the document has no chart
  // to show (the view then shows its empty state).
  virtual bool AttachChartView(CTqView& view) { return false; }
  // Gives a text view of a block window the document as its content's
  // source; false when the document has nothing to show in it (the view
  // then shows its empty state).
  virtual bool AttachTextView(CTqTextView& view) { return false; }
  // The document's command side (undo and redo of its steps); null when it
  // has none.
  virtual ICmdDocument* CommandDocument() { return nullptr; }
  // The chart view whose in-place edit of a condition has the focus; null
  // when no in-place edit is open.
  virtual ICmdEditorView* FocusedInPlaceEdit() { return nullptr; }
  // What the interface bar's interface editor asks of the document; null
  // when the document offers nothing to it.
  virtual IIfxViewDocument* InterfaceEditorDocument() { return nullptr; }
  // The accelerator table of the document's condition language; 0 for
  // none.
  virtual HACCEL ConditionAccelerators() { return 0; }
  // A block window of the document became the main frame's active one.
  virtual void Activated() {}
  // What the block's status panes show; nullopt leaves them to the main
  // frame.
  virtual std::optional<CDocPaneFacts> PaneFacts() { return std::nullopt; }
  // Paints the CPU state pane (imageForm: the CPU image pane) with the
  // state of the document's controller; false leaves it to the pane facts.
  virtual bool ShowCpuState(CTTStatusCmdUI& pane, bool imageForm) { return false; }
  // Bit i set while the document's change counter i is non-zero.
  virtual DWORD ChangeMask() { return 0; }
  // A timer of the block window fired (the document's status work).
  virtual void OnFrameTimer(UINT id) {}
  // The document numbers its block windows itself (true); else the main
  // frame numbers them in their order.
  virtual bool NumberWindows() { return false; }

  // The host's protocol for the active document (interface editor and
  // compiler library): an interface update is done (5), an interface item
  // changed (6), the FB interface number (7), an interface item was made (8).
  virtual void InterfaceUpdateDone(LPARAM argument) = 0;
  virtual void InterfaceItemChanged(LPARAM item) = 0;
  virtual void SetFBInterface(LPARAM number) = 0;
  virtual void CreateInterfaceItem(LPARAM item) = 0;
};
