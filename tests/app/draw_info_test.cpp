// A view's drawing info: its drawing objects, the device contexts and text
// metrics, and the condition controls that follow the settings through the
// property propagator of the condition UI library, created by its class id.
#include "app/draw_info.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/draw/targets.h"
#include "platform/ui/ole_control.h"
#include "tests/app/settings_test_support.h"

namespace draw_info_test {

using settings_test_support::HostFontsDouble;
using tk::com::ComPtr;

// Loads the condition UI library just for one call and returns what the export returned, or E_FAIL
// when the library or the name is not found. The cast fits only exports without parameters that
// return an HRESULT, as the two registration functions do.
HRESULT CallServerExport(const char* name) {
  void* lib = ::dlopen(PELUI_SERVER, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, name));
  // The result is taken before dlclose, since the function's code may be unmapped afterwards.
  const HRESULT hr = fn ? fn() : E_FAIL;
  ::dlclose(lib);
  return hr;
}

// One property put as a control received it. The value is kept as text so that numbers, booleans,
// strings and fonts can be compared in the same way.
struct Call {
  int control;
  DISPID id;
  WORD flags;
  std::string value;
  bool operator==(const Call&) const = default;
};

// A hosted condition control: its dispatch interface logs every put, and
// its view object counts freezes.
class ControlDouble : public tk::com::ComObject<IDispatch, IViewObjectFreeze> {
 public:
  // The log belongs to the fixture and is shared by all its controls; that is what makes the order
  // of calls across several controls visible. The number tells their entries apart.
  ControlDouble(int number, std::vector<Call>* log) : number_(number), log_(log) {}
  int freezes = 0;
  int unfreezes = 0;

  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // No name is resolved, so a property can reach this control only by its dispatch id.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    std::string value;
    if (params && params->cArgs > 0) {
      // A property put carries its single value in the first argument. An object is logged as
      // "font" or, when null, "no font", because its address would tell a test nothing.
      const VARIANT& v = params->rgvarg[0];
      if (v.vt == VT_DISPATCH) {
        value = v.pdispVal ? "font" : "no font";
      } else {
        // Converts a copy, so the caller's argument keeps its type. A boolean becomes "-1" or "0";
        // a value that cannot be converted is logged as empty text.
        tk::com::Variant text(v);
        if (SUCCEEDED(text.ChangeType(VT_BSTR))) value = tk::com::BstrToUtf8(text.bstrVal);
      }
    }
    log_->push_back({number_, id, flags, value});
    return S_OK;
  }
  HRESULT Freeze(DWORD aspect, LONG, void*, DWORD* key) override {
    EXPECT_EQ(aspect, DVASPECT_CONTENT);
    if (key) *key = 1;
    ++freezes;
    return S_OK;
  }
  HRESULT Unfreeze(DWORD) override {
    ++unfreezes;
    return S_OK;
  }

 protected:
  // The control's own dispatch interface.
  HRESULT QueryOtherInterface(REFIID riid, void** ppv) override {
    // Answers the control's own interface id with the plain dispatch pointer, so calls made
    // through it end up in Invoke and in the log. The reference added here belongs to the caller.
    if (riid != IZemOcx::iid) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }

 private:
  int number_;
  std::vector<Call>* log_;
};

// Stands in for the view in both directions: the first two fields are answers that a test sets,
// the other two record what the drawing info reported. The width starts at -1 so that a reported
// value can be told from none.
class ViewDouble : public IDrawInfoView {
 public:
  BOOL hasDocument = TRUE;
  BOOL readOnly = FALSE;
  CDC* dc = nullptr;
  LONG layoutWidth = -1;
  BOOL HasDocument() const override { return hasDocument; }
  BOOL IsReadOnlyOrOnline() const override { return readOnly; }
  void SetCurrentDC(CDC* d) override { dc = d; }
  void SetLayoutWidth(LONG h) override { layoutWidth = h; }
};

class DrawInfoTest : public settings_test_support::SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    // The propagator is created by its class id, so the library must be registered before a test
    // builds a CDrawInfo. Registration comes after the base set-up and is undone before the base
    // tear-down, which keeps it inside the fixture's surroundings.
    ASSERT_EQ(CallServerExport("DllRegisterServer"), S_OK);
  }
  void TearDown() override {
    EXPECT_EQ(CallServerExport("DllUnregisterServer"), S_OK);
    SettingsFixture::TearDown();
  }
  ComPtr<ControlDouble> NewControl() {
    // Numbers start at 1 in order of creation. The fixture keeps a reference of its own, so a
    // control stays alive until the test ends, even after it is detached.
    controls_.push_back(tk::com::MakeComObject<ControlDouble>(static_cast<int>(controls_.size()) + 1, &log_));
    return controls_.back();
  }
  // The ids of one control's calls, in order.
  std::vector<DISPID> IdsOf(int control) const {
    std::vector<DISPID> ids;
    for (const Call& c : log_)
      if (c.control == control) ids.push_back(c.id);
    return ids;
  }
  // The last put wins when a property was sent repeatedly, so tests clear the log before the step
  // they examine. "(none)" means the property was not sent at all, which differs from an empty
  // value.
  std::string ValueOf(int control, DISPID id) const {
    std::string value = "(none)";
    for (const Call& c : log_)
      if (c.control == control && c.id == id) value = c.value;
    return value;
  }

  ViewDouble view_;
  std::vector<ComPtr<ControlDouble>> controls_;
  std::vector<Call> log_;
};

// The properties in the order the controls get them.
const std::vector<DISPID> kAllProperties = {kDispidEnabled,
                                            kDispidAppearance,
                                            dispidLocked,
                                            kDispidBackColor,
                                            dispidActiveBackColor,
                                            kDispidForeColor,
                                            kDispidFillColor,
                                            dispidSelectionColor,
                                            dispidOnlineActiveColor,
                                            dispidOnlineInactiveColor,
                                            dispidOnlineUnknownColor,
                                            dispidLineWidth,
                                            dispidOperandCharsPerLine,
                                            dispidOperandMaxLines,
                                            dispidLineBreakSigns,
                                            dispidShowSymbols,
                                            dispidInsertMode,
                                            dispidEnableMultiselection,
                                            dispidEnableDragDrop,
                                            dispidHandleOperandCursor,
                                            dispidGraphicSettings,
                                            kDispidBorderStyle,
                                            dispidDrawOptions};

// Follows two controls from attaching to detaching. Between the steps the log is cleared, so each
// block sees only the calls caused by its own change.
TEST_F(DrawInfoTest, AttachedControlsFollowEveryPushInOrder) {
  CDrawInfo info(&view_, &fonts_);
  ASSERT_NE(info.GetPropagator(), nullptr);
  BSTR type = nullptr;
  ASSERT_EQ(info.GetPropagator()->get_InterfaceType(&type), S_OK);
  EXPECT_EQ(tk::com::BstrToUtf8(type), "{AA2DE9EA-C001-4F2D-8D3B-6B708E902B12}");
  SysFreeString(type);

  auto first = NewControl();
  auto second = NewControl();
  info.AttachConditionControl(first->GetUnknown());
  info.AttachConditionControl(second->GetUnknown());
  // On attaching: every property, then the font.
  std::vector<DISPID> attach = kAllProperties;
  attach.push_back(kDispidFont);
  // Checked after the second control was attached too: the exact match shows that attaching it
  // sent nothing further to the first.
  EXPECT_EQ(IdsOf(1), attach);
  EXPECT_EQ(ValueOf(1, kDispidFont), "font");

  log_.clear();
  // A full update sends every property but not the font, which is handed over on attaching and
  // taken back on detaching.
  info.UpdateControlTemplate();
  EXPECT_EQ(IdsOf(1), kAllProperties);
  EXPECT_EQ(IdsOf(2), kAllProperties);
  // Through the propagator each put reaches both controls before the next.
  ASSERT_EQ(log_.size(), 2 * kAllProperties.size());
  // Entries 2i and 2i+1 belong to the same property: with two controls, entries 0 and 1 are the
  // first property for control 1 and then control 2.
  for (std::size_t i = 0; i < kAllProperties.size(); ++i) {
    EXPECT_EQ(log_[2 * i].control, 1);
    EXPECT_EQ(log_[2 * i + 1].control, 2);
    EXPECT_EQ(log_[2 * i].flags, DISPATCH_PROPERTYPUT);
  }
  EXPECT_EQ(ValueOf(1, kDispidEnabled), "-1");  // booleans as VARIANT_BOOL
  EXPECT_EQ(ValueOf(1, dispidLocked), "0");
  EXPECT_EQ(ValueOf(1, kDispidBackColor), std::to_string(0x0FFFFFFF));
  EXPECT_EQ(ValueOf(1, dispidSelectionColor), std::to_string(0xFFBFBF));
  EXPECT_EQ(ValueOf(1, dispidOperandCharsPerLine), "10");
  EXPECT_EQ(ValueOf(1, dispidOperandMaxLines), "0");
  EXPECT_EQ(ValueOf(1, dispidLineBreakSigns), "_.+-*/% =\n\r\t");
  EXPECT_EQ(ValueOf(1, dispidInsertMode), "1");
  EXPECT_EQ(ValueOf(1, dispidGraphicSettings), "119");

  // Overwrite mode, a read-only document, no background, no document.
  log_.clear();
  info.SetInsertModeSource([] { return false; });
  view_.readOnly = TRUE;
  // With no background the colour is left out of the update, not sent as some neutral value, so
  // the control keeps what it has. The locked state is treated the same way below when there is no
  // document.
  info.m_background = 0;
  info.UpdateControlTemplate();
  EXPECT_EQ(ValueOf(2, dispidInsertMode), "2");
  EXPECT_EQ(ValueOf(2, dispidLocked), "-1");
  EXPECT_EQ(ValueOf(2, kDispidBackColor), "(none)");
  log_.clear();
  view_.hasDocument = FALSE;
  info.UpdateControlTemplate();
  EXPECT_EQ(ValueOf(2, dispidLocked), "(none)");

  // A detached control hears nothing more and loses its font.
  log_.clear();
  info.DetachConditionControl(first->GetUnknown());
  EXPECT_EQ(IdsOf(1), std::vector<DISPID>{kDispidFont});
  EXPECT_EQ(ValueOf(1, kDispidFont), "no font");
  log_.clear();
  // A setter pushes its property at once, without a call of UpdateControlTemplate; only the
  // control still attached receives it.
  info.SetShowSymbols(FALSE);
  EXPECT_TRUE(IdsOf(1).empty());
  EXPECT_EQ(ValueOf(2, dispidShowSymbols), "0");
  info.DetachConditionControl(second->GetUnknown());
}

TEST_F(DrawInfoTest, SwitchingInactiveAndBackLeavesTheDrawingObjectsAsTheyWere) {
  CDrawInfo info(&view_, &fonts_);
  auto control = NewControl();
  info.AttachConditionControl(control->GetUnknown());
  // Keeps the addresses, because the switch must rearrange the existing objects: coming back has
  // to yield the same objects, not merely equal ones.
  std::vector<const void*> brushes, pens;
  for (int i = 0; i < CDrawInfo::kBrushes; ++i) brushes.push_back(info.GetBrush(i));
  for (int i = 0; i < CDrawInfo::kPens; ++i) pens.push_back(info.GetPen(i));
  EXPECT_EQ(info.GetSelectionIndex(), 2);

  log_.clear();
  info.SetActive(FALSE);
  EXPECT_EQ(info.GetSelectionIndex(), 1);
  // In the inactive state a slot hands out another slot's object: brush 2 is now the former brush
  // 9, pen 1 the former 15 and pen 13 the former 14. Drawing code keeps asking for the same index.
  EXPECT_EQ(info.GetBrush(2), brushes[9]);
  EXPECT_EQ(info.GetPen(1), pens[15]);
  EXPECT_EQ(info.GetPen(13), pens[14]);
  EXPECT_EQ(ValueOf(1, dispidSelectionColor), std::to_string(info.GetColor(9)));
  info.SetActive(FALSE);  // unchanged: nothing happens
  info.SetFocusColours(FALSE, FALSE);
  EXPECT_EQ(info.GetBrush(1), brushes[8]);
  info.SetActive(TRUE);
  info.SetFocusColours(TRUE, TRUE);
  EXPECT_EQ(info.GetSelectionIndex(), 2);
  for (int i = 0; i < CDrawInfo::kBrushes; ++i)
    EXPECT_EQ(info.GetBrush(i), brushes[static_cast<std::size_t>(i)]) << i;
  for (int i = 0; i < CDrawInfo::kPens; ++i)
    EXPECT_EQ(info.GetPen(i), pens[static_cast<std::size_t>(i)]) << i;

  // Rebuilding freezes the attached controls around it and keeps the
  // inactive arrangement.
  info.SetActive(FALSE);
  // Earlier steps may have frozen the control already, so the test counts from here: Reapply must
  // add exactly one freeze and one matching unfreeze.
  const int frozen = control->freezes;
  info.Reapply();
  EXPECT_EQ(control->freezes, frozen + 1);
  EXPECT_EQ(control->unfreezes, frozen + 1);
  EXPECT_FALSE(info.IsActive());
  // The saved addresses say nothing after a rebuild, so the inactive arrangement is recognised by
  // its colour: pen 1 carries colour 9.
  EXPECT_EQ(info.GetPen(1)->Color(), info.GetColor(9));
  info.DetachConditionControl(control->GetUnknown());
}

TEST_F(DrawInfoTest, PensBrushesAndFontsComeFromTheSettings) {
  CDrawInfo info(&view_, &fonts_);
  info.SetWidth(1, 7);
  info.SetColor(13, 0x112233);
  info.m_dropTargetPenWidth = 9;
  // The pens are built from the settings, so the new width and colour are checked only after this
  // rebuild. Width 1 then shows in pen 3, colour 13 in pen 10 and the drop target width in pen 16.
  info.Reapply();
  EXPECT_EQ(info.GetPen(3)->Width(), 7);
  EXPECT_EQ(info.GetPen(3)->Style(), PS_GEOMETRIC | PS_ENDCAP_SQUARE);
  EXPECT_EQ(info.GetPen(10)->Color(), 0x112233u);
  // The mask leaves only the line style, since a pen's style value may also carry type and end cap
  // bits.
  EXPECT_EQ(info.GetPen(9)->Style() & 0xF, PS_DOT);
  EXPECT_EQ(info.GetPen(9)->Width(), 1);
  EXPECT_EQ(info.GetPen(12)->Color(), 0x0A0A0Au);
  EXPECT_EQ(info.GetPen(16)->Width(), 9);
  EXPECT_EQ(info.GetPen(17)->Color(), 0x0000FFu);
  EXPECT_THROW(info.GetPen(18), std::out_of_range);
  // Mode 0: the step numbers at double height.
  EXPECT_EQ(info.GetLogFont(0).lfHeight, 67);
  info.SetMode(0);
  EXPECT_EQ(info.GetLogFont(0).lfHeight, 134);
  // The qualified call reads the height stored in the settings, past the mode's adjustment. Only
  // font 0 is doubled, from 67 to 134.
  EXPECT_EQ(info.GetLogFont(1).lfHeight, info.CDrawSettings::GetLogFont(1).lfHeight);
  // The controls' font follows font 2.
  EXPECT_EQ(info.GetOleFont()->Name(), "Courier New");
  // A point of the size per unit of the font's height: the controls draw
  // the condition font at font 2's height.
  EXPECT_EQ(info.GetOleFont()->Size(), 46 * 10000);
}

TEST_F(DrawInfoTest, DeviceContextsStackAndMeasureTheConditionFont) {
  CDrawInfo info(&view_, &fonts_);
  CRecordingDC first;
  CRecordingDC second;
  // Pushing makes the context current, tells the view and measures the condition font on it; the
  // view also gets the line height as its layout width.
  info.PushDC(&first);
  EXPECT_EQ(info.GetDC(), &first);
  EXPECT_EQ(view_.dc, &first);
  EXPECT_GT(info.m_operandTextWidth, 0);
  EXPECT_GT(info.m_actListTextWidth, info.m_operandTextWidth);  // 24 against 10 characters
  EXPECT_GE(info.m_operandLineHeight, 46);
  EXPECT_EQ(view_.layoutWidth, info.m_operandLineHeight);
  info.PushDC(&second);
  EXPECT_EQ(view_.dc, &second);
  // Each pop brings back the context below, for the drawing info and the view alike. After the
  // last one both hold null, so neither keeps a pointer to a context that is gone.
  info.PopDC();
  EXPECT_EQ(info.GetDC(), &first);
  info.PopDC();
  EXPECT_EQ(info.GetDC(), nullptr);
  EXPECT_EQ(view_.dc, nullptr);
}

// The condition font's measures are kept from push to push; after other
// widths, another scale or other fonts they are those a fresh measure gives.
TEST_F(DrawInfoTest, TheConditionFontsMeasuresFollowTheWidthsTheScaleAndTheFonts) {
  CDrawInfo info(&view_, &fonts_);
  auto measures = [](const CDrawInfo& i) {
    return std::array{i.m_operandTextWidth, i.m_operandLineHeight, i.m_actListTextWidth, i.m_actLineHeight};
  };
  auto pushed = [&](CDC& dc) {
    info.PushDC(&dc);
    const auto m = measures(info);
    info.PopDC();
    return m;
  };
  auto fresh = [&](CDC& dc) {
    CDrawInfo other(&view_, &fonts_);
    // Copies only the settings part, so the other object takes over none of the kept measures. It
    // builds its fonts in Reapply and has to measure on its first push, which makes it the
    // reference for the values kept in info.
    static_cast<CDrawSettings&>(other) = info;
    other.Reapply();
    other.PushDC(&dc);
    const auto m = measures(other);
    other.PopDC();
    return m;
  };
  CRecordingDC dc;
  const auto first = pushed(dc);
  EXPECT_EQ(pushed(dc), first);
  info.m_operandWidth = 20;
  info.m_actListWidth = 12;
  const auto widths = pushed(dc);
  EXPECT_EQ(widths, fresh(dc));
  EXPECT_GT(widths[0], first[0]);
  EXPECT_LT(widths[2], first[2]);
  // The mapping mode comes first because Windows ignores the extents in the fixed modes. Three
  // logical units now fall on one device unit; no setting changed, so the measures have to follow
  // the context's scale as well.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(CSize(3, 3));
  dc.SetViewportExt(CSize(1, 1));
  EXPECT_EQ(pushed(dc), fresh(dc));
  info.m_fonts[2].lfHeight *= 2;
  // Changing the font description alone does not rebuild the font; the measures can follow only
  // after Reapply.
  info.Reapply();
  const auto larger = pushed(dc);
  EXPECT_EQ(larger, fresh(dc));
  EXPECT_GT(larger[0], widths[0]);
}

TEST_F(DrawInfoTest, ThePrintingCopyHasItsOwnPropagator) {
  CDrawInfo info(&view_, &fonts_);
  auto control = NewControl();
  info.AttachConditionControl(control->GetUnknown());
  info.SetActive(FALSE);
  info.m_operandWidth = 14;
  const CDrawInfo copy(info);
  // The copy takes over the settings, the inactive arrangement and the same font object, but gets
  // its own propagator, with no control attached to it.
  EXPECT_NE(copy.GetPropagator(), info.GetPropagator());
  EXPECT_EQ(copy.GetOleFont(), info.GetOleFont());
  EXPECT_FALSE(copy.IsActive());
  EXPECT_EQ(copy.GetSelectionIndex(), 1);
  EXPECT_EQ(copy.m_operandWidth, 14);
  log_.clear();
  // The cast is needed because the update is not const. Printing may push properties through the
  // copy without disturbing the controls on the screen.
  const_cast<CDrawInfo&>(copy).UpdateControlTemplate();
  EXPECT_TRUE(log_.empty());  // the view's controls follow the view's drawing info only
  info.DetachConditionControl(control->GetUnknown());
}

}  // namespace draw_info_test
