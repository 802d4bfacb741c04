// The chart layout of the visualisation: the builder that walks a block's
// chains through their navigators and places one figure per node, and the
// navigation helper that tells which element lies in a direction.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "runtime/visu/graphic.h"

namespace qor::visu {

// What the layout builder and the navigation helper ask of their control.
class IVisuChartSource {
 public:
  virtual ~IVisuChartSource() = default;
  virtual ITqBlock* Block() const = 0;
  virtual CGraphic* Chart() const = 0;
};

class CGraphicFactory {
 public:
  virtual ~CGraphicFactory() = default;
  virtual std::unique_ptr<CGraphic> Build(ITqBlock* block) = 0;
};

class CTqGraphicFactory : public CGraphicFactory {
 public:
  // The figures of every chain of the block; none when its chains cannot be read.
  std::unique_ptr<CGraphic> Build(ITqBlock* block) override;

 private:
  struct Track {
    ComPtr<ITqNodeNavigator> last;
    std::vector<CGraphicObj*> figures;
    bool done = false;
  };
  void LayoutChain(ITqNodeNavigator* start, int x, int y);
  // Places `node` under the track's last figure; false when the node was placed before.
  bool Append(Track& track, ITqNodeNavigator* node);
  void FillColumn(std::size_t track, ComPtr<ITqNodeNavigator> node);
  void VisitOpen(std::size_t& index, ITqNodeNavigator* open);
  void VisitClose(std::size_t& index, ITqNodeNavigator* close);
  void Align();
  int ObstacleLine(int x1, int x2, int y) const;
  void MoveColumnDown(ITqNodeNavigator* from, int d);
  void EndTrack(Track& track);

  CGraphic* m_chart = nullptr;
  // The columns still being filled; the table grows as a chain needs.
  std::vector<Track> m_tracks;
  int m_active = 0;
  std::set<IUnknown*> m_placed;
};

class CTqNavigationHelper {
 public:
  explicit CTqNavigationHelper(IVisuChartSource& source) : m_source(source) {}
  virtual ~CTqNavigationHelper() = default;
  // The element in the direction (VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN) of
  // `current` by mode; the first element when there is no current one.
  ComPtr<ITqNodeNavigator> Navigate(UINT key, LONG mode, ITqNodeNavigator* current) const;
  // The start node of the block's first chain.
  ComPtr<ITqNodeNavigator> First() const;

 private:
  IVisuChartSource& m_source;
};

}  // namespace qor::visu
