// The earlier condition interfaces as the control calls them: the family
// the figures read (condition/control2/layout/cond_interfaces.h), with the
// condition's second interface from which the control reads the longest
// operand text.
#pragma once

#include "condition/control2/layout/cond_interfaces.h"
#include "platform/com/data_object.h"

namespace legacy {

using pel2::ICondElement;
using pel2::ICondition;

// Languages of a condition.
enum : LONG { kLanguageFbd = 1, kLanguageLad = 2 };
// Work modes.
enum : LONG { kModeEdit = 1, kModeOnline = 2 };

using pel2::ICondition2;

// Cut, copy, paste, drag and drop as the condition and its elements offer
// them (the condition model's clipboard actions, same IID and layout). A
// selection is the selection set's VARIANT; an empty one stands for the
// element itself. Insert modes: 1 append, 2 replace.
struct IClipboardActions : IUnknown {
  TK_COM_INTERFACE(IClipboardActions, IUnknown, "{12CEC9E7-A212-402A-A9DC-4D07969D8EAC}")
  virtual HRESULT CanCopy(VARIANT selection, VARIANT_BOOL* can) = 0;  // 3
  virtual HRESULT Copy(VARIANT selection, IDataObject** data) = 0;    // 4
  virtual HRESULT CanCut(VARIANT selection, VARIANT_BOOL* can) = 0;   // 5
  virtual HRESULT Cut(VARIANT* selection, IDataObject** data) = 0;    // 6
  virtual HRESULT CanPaste(VARIANT selection, LONG format, VARIANT data, LONG insertMode,
                           VARIANT_BOOL* can) = 0;                                            // 7
  virtual HRESULT Paste(VARIANT* selection, LONG format, VARIANT data, LONG insertMode) = 0;  // 8
  virtual HRESULT get_AllowedDragEffects(VARIANT selection, LONG* effects) = 0;               // 9
  virtual HRESULT get_AllowedDropEffects(LONG* effects) = 0;                                  // 10
  virtual HRESULT get_DragDropData(VARIANT selection, IDataObject** data) = 0;                // 11
  virtual HRESULT CanDrop(LONG format, VARIANT data, VARIANT_BOOL internal, LONG effect,
                          ICondElement** element,
                          VARIANT_BOOL* can) = 0;                                           // 12
  virtual HRESULT Drop(LONG format, VARIANT data, VARIANT_BOOL internal, LONG effect) = 0;  // 13
  // 14: the end of a drag of `selection`; out the element to select afterwards.
  virtual HRESULT Dropped(LONG effectUsed, VARIANT selection, ICondElement** element) = 0;
  virtual HRESULT Close() = 0;  // 15
};

}  // namespace legacy
