// The chart clipboard formats on the window layer: the clipboard store of
// the chart views over the desktop's clipboard, the drag of a chart view's
// selection and the drop target of a chart view.
//
// Whatever the clipboard or a drag holds came from any program: it is
// handed to the clipboard manager as bytes of a format and read there as
// chart XML only.
#pragma once

#include <memory>
#include <string>

#include "edit/clipboard/clip_manager.h"
#include "platform/ui/drag_drop.h"

class CGrObj;
class CModelDoc;
class CViewSelSet;

// The clipboard format of a format index: the registered name of a chart
// format (registered on first use), CF_TEXT for the text format; 0 for any
// other index.
UINT ChartClipFormatId(int formatIndex);

// The desktop's clipboard as the chart formats see it.
class CChartClipboard : public IClipboardStore {
 public:
  explicit CChartClipboard(HWND owner = 0) : m_owner(owner) {}
  bool Offers(int formatIndex) override;
  bool Read(int formatIndex, std::string& bytes) override;
  // Empties the clipboard and puts the text on it under the format.
  bool Write(int formatIndex, const std::string& text) override;

  // The process's store, made on first use and never destroyed; the window
  // layer hands it to the clipboard managers, views and documents.
  static CChartClipboard& Instance();

 private:
  HWND m_owner;
};

// The drag's data in the window layer's form.
void FillDataSource(const CMemoryClipStore& data, COleDataSource& source);

// Runs the drag through the window layer.
class CChartDragSource : public IChartDragSource {
 public:
  int DoDragDrop(const CMemoryClipStore& data, int allowedEffects) override;
};

// The data of a drag over a view: read only.
class CDropDataStore : public IClipboardStore {
 public:
  explicit CDropDataStore(const COleDataObject* data) : m_data(data) {}
  bool Offers(int formatIndex) override;
  bool Read(int formatIndex, std::string& bytes) override;
  bool Write(int, const std::string&) override { return false; }

 private:
  const COleDataObject* m_data;
};

// What the drop target asks of its chart view.
class IChartDropSite {
 public:
  virtual ~IChartDropSite() = default;
  // The figure under a client point, with the point in logical units;
  // null when there is none.
  virtual CGrObj* FigureAt(CPoint client, CPoint& logical) = 0;
  virtual CViewSelSet& GetDropSelSet() = 0;
  virtual CClipboardManager& GetDropManager() = 0;
  virtual CModelDoc* GetDropDocument() = 0;
  // The drop marker: where a drop at `logical` on `figure` attaches (null:
  // none), for the payload's format and the effect.
  virtual void ShowDropFeedback(CGrObj* figure, CPoint logical, int format, DWORD effect) = 0;
  // A drag entered the view: its block window comes to the top.
  virtual void DragEntered() = 0;
  // Where a drag is over the view (client pixels), whatever it may drop
  // there; `inside` false when it left or dropped.
  virtual void DragMoved(CPoint client, bool inside) {}
  // A drop ended over the view (whether it changed anything or not).
  virtual void DropEnded() {}
};

// The drop target of a chart view: the strategy of the view decides the
// effect over each figure (mapped onto what the source offers), the
// clipboard manager runs the drop. A drop that fails for a part not built
// yet shows its message through the document and drops nothing.
class CChartDropTarget : public COleDropTarget {
 public:
  // offered: the effects a drag source offers; the window layer does not
  // tell them, and every drag of ours offers copy and move.
  explicit CChartDropTarget(IChartDropSite& site, int offered = kDragEffectCopy | kDragEffectMove)
      : m_site(site), m_offered(offered) {}

  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;
  BOOL OnDrop(CWnd* wnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override;

  // The drop position the figure under the pointer reported last (0 none).
  int GetDropPosition() const { return m_position; }

 private:
  // The effect over the point; remembers figure and position.
  int Decide(COleDataObject* data, DWORD keyState, CPoint point, CPoint& logical);
  // The effect over the remembered figure, with its drop marker.
  int DecideOver(COleDataObject* data, DWORD keyState, CPoint logical);

  IChartDropSite& m_site;
  int m_offered;
  CGrObj* m_figure = nullptr;
  int m_position = 0;
};
