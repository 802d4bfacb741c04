// The block-interface editor's automation side: the object its container
// drives by dispatch ids (interface object, font, state, the edit commands)
// and through which the editor's document undoes and redoes the editor's
// steps. The editor's window (ifx_editor_wnd.h) shows what it holds.
#pragma once

#include <functional>

#include "platform/com/com.h"
#include "platform/control/ole_font.h"
#include "views/ifx/ifx_editor_core.h"

// Dispatch ids of the editor.
enum IfxEditorDispid : DISPID {
  IFXED_STEP_TEXT = 3,      // method (long step) -> text
  IFXED_STEP_REDO = 5,      // method (long step) -> long
  IFXED_STEP_UNDO = 6,      // method (long step) -> long
  IFXED_INTERFACE = 7,      // property put: the interface object
  IFXED_INTERFACE_GET = 8,  // property get
  IFXED_STATE = 11,         // property get/put: VT_ARRAY|VT_UI1
  IFXED_NEW_LINE = 16,      // method -> long: start typing a new variable
  IFXED_DELETE = 17,        // method -> long
  IFXED_PROPERTIES = 19,    // method -> long: type the selected declaration
  IFXED_CAN_DELETE = 20,    // method -> BOOL
  IFXED_CUT = 21,           // method -> long
  IFXED_CAN_COPY = 22,      // method -> BOOL
  IFXED_COPY = 23,          // method -> long
  IFXED_CAN_PASTE = 24,     // method -> BOOL
  IFXED_PASTE = 25,         // method -> long
  IFXED_REFRESH = 32,       // method -> long: read the interface again
  IFXED_PREPARE = 36,       // method (BOOL) -> BOOL: read again before the bar shows
  IFXED_FIND = 39,          // method (text) -> long: select the named variable (0 found)
  IFXED_CANCEL_LINE = 40,   // method -> long: drop the line being typed
  IFXED_RESOURCES = 41,     // method (VARIANT file name) -> long
  IFXED_CAN_NEW_LINE = 42,  // method -> BOOL
  IFXED_REPLACE_MODE = 44,  // method (BOOL)
};

class CIfxEditorControl final
    : public tk::com::DispatchImpl<CIfxEditorControl, tk::com::ComObject<IDispatch>> {
 public:
  CIfxEditorControl();
  static const std::vector<tk::com::DispMember<CIfxEditorControl>>& DispatchMembers();

  CIfxEditorCore& Core() { return m_core; }
  IDispatch* Font() const;
  // The container's sink of the editor's events (not owned beyond the
  // reference it keeps; null stops the events).
  void Advise(IDispatch* sink) { m_sink = sink; }
  // The window's part: told after anything that changes what it shows.
  void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }
  void Changed() {
    if (m_changed) m_changed();
  }

 private:
  void Raise(DISPID id, std::vector<tk::com::Variant>& args);

  CIfxEditorCore m_core;
  tk::com::ComPtr<IDispatch> m_font;
  tk::com::ComPtr<IDispatch> m_sink;
  std::function<void()> m_changed;
};
