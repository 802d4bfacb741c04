// Test doubles of the condition controls' framework: condition elements of
// the version-3 family with settable type, owner, lock options and LAD
// links, a plain figure, and a host that counts its update requests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "condition/common/graphic.h"
#include "condition/common/multi_page.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/base/codepage.h"
#include "platform/com/dispatch.h"
#include "platform/com/object.h"
#include "platform/draw/targets.h"

namespace pel::test {

using tk::com::ComPtr;

// One element; links to other elements are not counted (the test's
// Elements list keeps them alive).
class FakeElement final : public tk::com::ComObject<IConditionElement, IKopNavigator, IKopConnect, IDispatch> {
 public:
  explicit FakeElement(ElementConstants type) : type_(type) {}
  ElementConstants type_;
  LONG lock_ = 0;
  FakeElement* owner_ = nullptr;
  FakeElement* left_ = nullptr;
  FakeElement* right_ = nullptr;
  FakeElement* up_ = nullptr;
  FakeElement* down_ = nullptr;

  // IConditionElement
  HRESULT get_Type(ElementConstants* t) override { return *t = type_, S_OK; }
  HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateIn(OnlineStateConstants*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateSelf(OnlineStateConstants*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateOut(OnlineStateConstants*) override { return E_NOTIMPL; }
  HRESULT get_Owner(IConditionElement** p) override {
    *p = owner_;
    if (owner_) owner_->AddRef();
    return S_OK;
  }
  HRESULT get_ConcreteType(LONG*) override { return E_NOTIMPL; }
  HRESULT get_ToolTipText(VARIANT_BOOL, BSTR*) override { return E_NOTIMPL; }
  HRESULT get_OnlineStateString(BSTR*) override { return E_NOTIMPL; }
  HRESULT get_Valid(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_Hostdata(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Hostdata(BSTR) override { return E_NOTIMPL; }
  HRESULT get_LockOptions(LONG* v) override { return *v = lock_, S_OK; }
  HRESULT put_LockOptions(LONG v) override { return lock_ = v, S_OK; }

  // IKopNavigator
  static HRESULT Give(FakeElement* e, IKopNavigator** p) {
    *p = e;
    if (e) e->AddRef();
    return S_OK;
  }
  HRESULT GetLeft(IKopNavigator** p) override { return Give(left_, p); }
  HRESULT GetRight(IKopNavigator** p) override { return Give(right_, p); }
  HRESULT GetUp(IKopNavigator** p) override { return Give(up_, p); }
  HRESULT GetDown(IKopNavigator** p) override { return Give(down_, p); }
  HRESULT GetRightmost(IKopNavigator**) override { return E_NOTIMPL; }
  HRESULT GetLeftmost(IKopNavigator**) override { return E_NOTIMPL; }
  HRESULT GetUpmost(IKopNavigator**) override { return E_NOTIMPL; }
  HRESULT GetDownmost(IKopNavigator**) override { return E_NOTIMPL; }
  HRESULT HasLeft(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT HasRight(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT HasUp(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT HasDown(VARIANT_BOOL*) override { return E_NOTIMPL; }

  // IKopConnect (a LAD connection leads to its right element)
  HRESULT get_Operand(IOperand**) override { return E_NOTIMPL; }
  HRESULT get_Left(IKopNavigator** p) override { return Give(left_, p); }
  HRESULT get_Right(IKopNavigator** p) override { return Give(right_, p); }
  HRESULT get_IsConnected(VARIANT_BOOL*) override { return E_NOTIMPL; }

  // IDispatch (the earlier family's elements are dispatch objects)
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

// Keeps the elements of one test alive.
struct Elements {
  std::vector<ComPtr<FakeElement>> all;
  FakeElement* Make(ElementConstants type, FakeElement* owner = nullptr) {
    all.push_back(tk::com::MakeComObject<FakeElement>(type));
    all.back()->owner_ = owner;
    return all.back().Get();
  }
};

// The element as the figures hold it: its IConditionElement pointer.
inline IUnknown* El(FakeElement* e) { return static_cast<IConditionElement*>(e); }

// A figure that paints its rectangle's diagonal.
class TestFigure : public CGrKopObj {
 public:
  TestFigure(IUnknown* element, IFigureHost* host, CRect rc, FigureRole role = FigureRole::other, int connY = 0)
      : CGrKopObj(element, host, rc.left, rc.top), role_(role), connY_(connY) {
    SetSize(rc.Width(), rc.Height());
  }
  void Paint(const CDrawInfo& info, CDrawTools&) override {
    info.dc->MoveTo(x_, y_);
    info.dc->LineTo(x_ + width_, y_ + height_);
  }
  FigureRole Role() const override { return role_; }
  int GetConnectionY() const override { return connY_; }

 private:
  FigureRole role_;
  int connY_;
};

class TestOperand : public CGrOperandBase {
 public:
  TestOperand(IUnknown* element, IFigureHost* host, CRect rc) : CGrOperandBase(element, host, rc.left, rc.top) {
    SetSize(rc.Width(), rc.Height());
  }
  void Paint(const CDrawInfo&, CDrawTools&) override {}
};

// An object with named properties; records the kinds of the calls it got.
class PropertyObject final : public tk::com::ComObject<IDispatch> {
 public:
  std::map<std::string, DISPID> ids{{"Appearance", 1}, {"Picture", 2}, {"Text", 3}, {"Enabled", 4}, {"LineWidth", 5}};
  std::map<DISPID, tk::com::Variant> values;
  std::vector<WORD> calls;
  bool refuseByReference = true;
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* id) override {
    const auto it = ids.find(tk::Utf16ToUtf8(names[0]));
    if (it == ids.end()) return DISP_E_UNKNOWNNAME;
    *id = it->second;
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    calls.push_back(flags);
    if (flags == DISPATCH_PROPERTYGET) {
      const auto it = values.find(id);
      if (it == values.end()) return DISP_E_MEMBERNOTFOUND;
      return VariantCopy(result, &it->second);
    }
    if (flags == DISPATCH_PROPERTYPUTREF && refuseByReference) return DISP_E_MEMBERNOTFOUND;
    return VariantCopy(&values[id], &params->rgvarg[0]);
  }
};

class TestHost : public IFigureHost {
 public:
  std::vector<int> updates;
  CDC* dc = nullptr;
  void UpdateControl(int kind) override { updates.push_back(kind); }
  CDC* DrawingDC() override { return dc; }
  const IElementAccess& Elements() const override { return CElementAccess3::Instance(); }
};

// The recorded calls as text, one a line, without the state records that
// only restore what a guard saved.
inline std::vector<std::string> Lines(const CRecordingDC& dc) {
  std::vector<std::string> out;
  for (const DrawRecord& r : dc.Records()) out.push_back(r.ToString());
  return out;
}

// A page dialog that keeps what the page sets.
class PageDialog : public IPageDialog {
 public:
  std::map<int, int> checks, selections;
  std::map<int, std::string> texts;
  std::map<int, bool> enabled;
  int shown = -1;
  int GetCheck(int id) override { return checks[id]; }
  void SetCheck(int id, int state) override { checks[id] = state; }
  std::string GetText(int id) override { return texts[id]; }
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  int GetSelection(int id) override { return selections.count(id) ? selections[id] : -1; }
  void SetSelection(int id, int index) override { selections[id] = index; }
  void Enable(int id, bool on) override { enabled[id] = on; }
  void ShowWindow(int cmd) override { shown = cmd; }
};

}  // namespace pel::test
