// The FBD layout builder of the version-3 control: walks the network from
// its target leftwards and places boxes, pin lines and operand texts so
// that each subtree has a horizontal strip of its own, the strips stacked
// upwards; intermediate assignments go below the network's end, several
// networks that end in one plain end are stacked and aligned.
#pragma once

#include <memory>
#include <vector>

#include "condition/common/graphic.h"
#include "condition/common/graphic_factory.h"
#include "condition/control3/layout/fup_figures3.h"

namespace pel3 {

class CGraphicFactoryFup3 final : public pel::CGraphicFactory {
 public:
  explicit CGraphicFactoryFup3(IKopHost* host) : CGraphicFactory(host), host_(host) {}
  // The drawing from a pin (type 15) or a target (type 17); null for any
  // other start element, and for networks the builder cannot walk (a pin
  // fed from itself round a loop).
  std::unique_ptr<pel::CGraphic> Build(IUnknown* startElement, CGraphicCreationInfo& info) override;

 private:
  CGraphicObj* BuildTarget(IUnknown* target, int x, int y);
  // A pin line and everything left of it; the result is the top of what it
  // placed, minus 10.
  int BuildConnect(IFupConnect* pin, int x, int y, int& outTop, CGrFupConnect3*& outPin, bool lengthen,
                   bool takesGap, LONG online = 0);
  // All input pins of a box; the result is the top of the input area.
  int LayoutInputs(IUnknown* boxElement, int x, int y, CGrFupBox3* box);
  void AlignNetworks(IUnknown* target);
  void MoveDown(IFupConnect* pin, int amount, int depth);
  CGraphicObj* Add(std::unique_ptr<CGraphicObj> figure);
  CGraphicObj* FigureOf(IUnknown* element) const;
  int LineHeight() const;
  int LineWidth() const;

  IKopHost* host_;
  pel::CGraphic* graphic_ = nullptr;
  CGraphicCreationInfo* info_ = nullptr;
  int shift_ = 0;
  int extraWidth_ = 0;
  bool joinPending_ = false;
  CGraphicObj* joinFirst_ = nullptr;
  CGraphicObj* joinLatest_ = nullptr;
  bool targetSource_ = false;
  bool bandDefined_ = false;
  bool bandActive_ = false;
  int pendingGap_ = 0;
  std::vector<int> gaps_;
  ComPtr<IUnknown> extraPin_;
  int extraOperandWidth8_ = 0;
  bool hasExtraPin_ = false;
  const CGrFupBox3* topmost_ = nullptr;
  int depth_ = 0;
  bool failed_ = false;
};

}  // namespace pel3
