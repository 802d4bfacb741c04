#include "condition/control3/user_interactor.h"

namespace pelctl {

using tk::com::ComPtr;

namespace {
// A rung longer than this is taken for a broken network.
constexpr int kRungSteps = 100000;
}  // namespace

CUserInteractor::CUserInteractor(IInteractorHost& host) : host_(host), selection_(host.Elements()) {
  saved_.reserve(10);
}

HRESULT CUserInteractor::Select(IUnknown* element, bool redraw, bool selectDefault, bool clear) {
  if (clear) selection_.Clear();
  pel::CGraphic* graphic = host_.CurrentGraphic();
  if (element && graphic) {
    selection_.AddElement(element, *graphic);
    host_.SelectionChanged();
  }
  if (selectDefault && selection_.IsEmpty()) SelectDefault(false);
  if (redraw) host_.RequestRedraw();
  return selection_.IsEmpty() ? S_FALSE : S_OK;
}

ComPtr<IUnknown> CUserInteractor::DefaultElement() {
  ICondition3* condition = host_.Condition3();
  ComPtr<IConditionElement> start;
  if (!condition || FAILED(condition->get_StartElement(&start)) || !start) return nullptr;
  ConditionConstants language{};
  if (FAILED(condition->get_Language(&language)) || language != zemKOP) return ComPtr<IUnknown>(start.Get());
  // The coil at the end of the rung that starts here.
  ComPtr<IKopNavigator> step;
  start.As(&step);
  for (int i = 0; step && i < kRungSteps; ++i) {
    if (host_.Elements().TypeOf(step.Get()) == zemTargetElement)
      return host_.Elements().ElementOf(step.Get());
    ComPtr<IKopNavigator> next;
    if (FAILED(step->GetRight(&next))) break;
    step = next;
  }
  return ComPtr<IUnknown>(start.Get());
}

void CUserInteractor::SelectDefault(bool notify) {
  const ComPtr<IUnknown> element = DefaultElement();
  Select(element.Get(), notify, false, true);
}

void CUserInteractor::BeforeRebuild() {
  saved_.clear();
  for (const pel::CGraphicObj* figure : selection_)
    if (figure->Element()) saved_.emplace_back(figure->Element());
  selection_.Clear();
}

void CUserInteractor::AfterRebuild(bool selectDefault) {
  if (pel::CGraphic* graphic = host_.CurrentGraphic())
    for (const ComPtr<IUnknown>& element : saved_)
      if (graphic->FindFigure(element.Get())) selection_.AddElement(element.Get(), *graphic);
  saved_.clear();
  if (selectDefault && selection_.IsEmpty()) SelectDefault(false);
}

CRect CUserInteractor::GetFocusRect() const {
  pel::CGraphic* graphic = host_.CurrentGraphic();
  if (!graphic) return CRect();
  return selection_.IsEmpty() ? graphic->GetBounds() : selection_.GetBounds();
}

}  // namespace pelctl
