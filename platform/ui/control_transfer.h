// The container's clipboard and drag source as an embedded control reaches
// them: the contract between a control module (which never links the
// window layer) and its container.
//
// A control asks its client site for either service by QueryInterface; a
// site without it answers E_NOINTERFACE. Data travel as data objects in
// the formats both sides register by name; the container hands on only
// formats that hold data, never one that holds a reference to an object.
// A container of the window layer that offers neither service of its own
// offers a control that names its formats (IControlTransferFormats) the
// desktop's clipboard and the window layer's drag for those formats.
#pragma once

#include "platform/com/com.h"
#include "platform/com/data_object.h"
#include "platform/ui/ole_control.h"

// The container's clipboard.
struct IControlClipboard : IUnknown {
  TK_COM_INTERFACE(IControlClipboard, IUnknown, "{5C0D9A41-7E2B-4F63-9A18-3B6E2D71C4A5}")
  // The data on the clipboard (a reference for the caller).
  virtual HRESULT GetData(IDataObject** data) = 0;
  // Puts the data on the clipboard.
  virtual HRESULT SetData(IDataObject* data) = 0;
};

// The container's drag source: a control hands it the data of a drag that
// starts in the control.
struct IControlDragSource : IUnknown {
  TK_COM_INTERFACE(IControlDragSource, IUnknown, "{8E2F6A17-3C5B-4D90-B7A4-61D0E93F2C58}")
  // Runs the drag of `data` allowing `allowed` (DROPEFFECT_ bits) until the
  // drop or a cancel; `used` is the effect the drop took (0: none).
  virtual HRESULT DoDragDrop(IDataObject* data, DWORD allowed, DWORD* used) = 0;
};

// The drag source of a container that lets the control's own drop source
// decide, while the drag runs, whether a release of the button drops and
// how the pointer looks.
struct IControlDragSourceEx : IControlDragSource {
  TK_COM_INTERFACE(IControlDragSourceEx, IControlDragSource, "{2D8A4C61-5B7E-4F13-A9C2-7E0B3D54F6A8}")
  // As DoDragDrop, asking `source` (held for the drag) along the way.
  virtual HRESULT DoDragDropFrom(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* used) = 0;
};

// The data formats a control exchanges through the clipboard and drags,
// each one of bytes (never an object reference), in the order a drag
// prefers them.
struct IControlTransferFormats : IUnknown {
  TK_COM_INTERFACE(IControlTransferFormats, IUnknown, "{4E7B1C92-6A3D-4F58-B0E1-9C2D7A5F3E16}")
  // Up to `capacity` formats into `formats`; `*count` is how many there are.
  virtual HRESULT GetTransferFormats(UINT* formats, ULONG capacity, ULONG* count) = 0;
};
