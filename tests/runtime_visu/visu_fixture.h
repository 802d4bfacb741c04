// What the visualisation tests share: blocks built by a factory script,
// the chart's figures written as rectangles, and a control without a
// container.
#pragma once

#include <dlfcn.h>

#include <string>
#include <vector>

#include "runtime/visu/figures.h"
#include "runtime/visu/layout.h"
#include "runtime/visu/stock_pages.h"
#include "runtime/visu/takro_visu.h"
#include "tests/runtime/runtime_fixture.h"

namespace visu_test {

using runtime_test::NewBlock;
using runtime_test::OpenScript;
using tk::com::ComPtr;

// Makes s steps and t transitions, then runs the links.
inline ComPtr<qor::CTqBlock> ScriptBlock(LONG s, LONG t, const std::function<void(ITqDocFactory*)>& links) {
  ComPtr<qor::CTqBlock> block = NewBlock();
  const HRESULT hr = OpenScript(block.Get(), [&](ITqDocFactory* f) {
    LONG last = 0;
    if (s) f->CreateSteps(s, &last);
    if (t) f->CreateTransitions(t, &last);
    links(f);
    return S_OK;
  });
  return SUCCEEDED(hr) ? block : nullptr;
}

inline const char* KindName(LONG type) {
  static const char* const names[] = {"?", "S", "T", "AO", "AC", "SO", "SC", "J", "D", "E"};
  return type >= 0 && type <= 9 ? names[type] : "?";
}

// "kind x,y wxh" per figure in adding order.
inline std::vector<std::string> Rects(const qor::visu::CGraphic& chart) {
  std::vector<std::string> out;
  for (const auto& f : chart.Figures())
    out.push_back(std::string(KindName(f->ElementType())) + " " + std::to_string(f->X()) + "," +
                  std::to_string(f->Y()) + " " + std::to_string(f->Width()) + "x" + std::to_string(f->Height()));
  return out;
}

// A step, then an alternative branch of `columns` transitions, each
// leading straight to the closing step (the last).
inline ComPtr<qor::CTqBlock> AlternativeBlock(LONG columns) {
  return ScriptBlock(2, columns, [&](ITqDocFactory* f) {
    for (LONG t = 1; t <= columns; ++t) f->LinkStepToTransition(1, t);
    for (LONG t = 1; t <= columns; ++t) f->LinkTransitionToStep(t, 2, tqLinkNormal);
  });
}

// An alternative branch whose first column is longer: S1, then T1 S2 T3
// on the left and T2 on the right, closing into S3.
inline ComPtr<qor::CTqBlock> UnevenBlock() {
  return ScriptBlock(3, 3, [](ITqDocFactory* f) {
    f->LinkStepToTransition(1, 1);
    f->LinkStepToTransition(1, 2);
    f->LinkTransitionToStep(1, 2, tqLinkNormal);
    f->LinkStepToTransition(2, 3);
    f->LinkTransitionToStep(3, 3, tqLinkNormal);
    f->LinkTransitionToStep(2, 3, tqLinkNormal);
  });
}

// A straight chain S1 T1 S2 T2 ... of `steps` steps.
inline ComPtr<qor::CTqBlock> LinearBlock(LONG steps) {
  return ScriptBlock(steps, steps - 1, [&](ITqDocFactory* f) {
    for (LONG i = 1; i < steps; ++i) {
      f->LinkStepToTransition(i, i);
      f->LinkTransitionToStep(i, i + 1, tqLinkNormal);
    }
  });
}

inline std::unique_ptr<qor::visu::CGraphic> Layout(ITqBlock* block) {
  qor::visu::CTqGraphicFactory factory;
  return factory.Build(block);
}

// Records the ErrorEvent calls of the control's events.
class CErrorSink final : public tk::com::ComObject<IDispatch> {
 public:
  std::vector<std::pair<LONG, LONG>> fired;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out && riid == DIID__ITakroVisuEvents) {
      AddRef();
      *out = static_cast<IDispatch*>(this);
      return S_OK;
    }
    return ComObject::QueryInterface(riid, out);
  }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id == kDispidTakroVisuErrorEvent && params && params->cArgs == 2)  // arguments come last first
      fired.emplace_back(params->rgvarg[1].lVal, params->rgvarg[0].lVal);
    return S_OK;
  }
};

// A font object of a face and a size, and a control's font as "Face points"
// (empty for none).
inline ComPtr<IFontDisp> MakeVisuFont(const std::string& face, int points) {
  ComPtr<IFontDisp> font;
  qor::visu::NewFont(face, points, &font);
  return font;
}
inline std::string VisuFontText(ITakroVisu* control) {
  ComPtr<IFontDisp> disp;
  ComPtr<IFont> font;
  if (control->get_Font(&disp) != S_OK || !disp) return {};
  disp->QueryInterface(IFont::iid, font.PutVoid());
  return qor::visu::FontText(font.Get());
}

// Registers the control's module (built beside the tests); the module
// stays loaded: the activation layer keeps it.
inline bool RegisterVisuModule() {
  void* lib = ::dlopen(QORVISU_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  auto reg = reinterpret_cast<HRESULT (*)()>(::dlsym(lib, "DllRegisterServer"));
  return reg && reg() == S_OK;
}

}  // namespace visu_test
