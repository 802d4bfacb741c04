// The window of the block-interface editor as its container drives it: one
// call per property or method of the editor's dispatch object.
#pragma once

#include <string>

#include "views/ifx/ifx_editor_wnd.h"

// Every call needs the dispatch object of the base window. Create refuses to make a window without
// it, and the helpers check it again on each call.
class CIfxCtrl : public CIfxEditorWnd {
 public:
  BOOL Create(const std::string& windowName, DWORD style, const CRect& rect, CWnd* parent, UINT id);
  IDispatch* GetDispatch() const { return Control(); }

  tk::com::ComPtr<IDispatch> GetFont();
  void SetFont(IDispatch* font);
  void SetInterfaceObject(IDispatch* object);
  tk::com::ComPtr<IDispatch> GetInterfaceObject();
  tk::com::Variant GetState();
  void SetState(const VARIANT& state);
  // Answers 0 when typing a new line began and 1 when the editor did not begin it.
  long CallDispid16();
  long Delete();
  long Properties();
  long Cut();
  long Copy();
  long Paste();
  long CallDispid32();
  long CallDispid40();
  BOOL CanDelete();
  BOOL CanCopy();
  BOOL CanPaste();
  BOOL CallDispid42();
  BOOL CallDispid36(BOOL flag);
  // Answers 0 when a variable of that name was found and selected, 1 when no row matched.
  long CallDispid39(const std::string& text);
  long SetResourceLibrary(const VARIANT& name);
  void SetReplaceMode(BOOL replace);

 private:
  long Method(DISPID id, const std::vector<tk::com::Variant>& args = {});
  BOOL Test(DISPID id);
  tk::com::Variant Get(DISPID id);
  tk::com::ComPtr<IDispatch> GetObject(DISPID id);
  // Returns nothing, so a caller that must know whether a value was taken reads it back.
  void Put(DISPID id, const tk::com::Variant& value);
};
