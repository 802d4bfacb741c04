// ZemUndoManager3: the list of a condition's executed commands; undo and
// redo any of them by its position.
#pragma once

#include <memory>
#include <vector>

#include "condition/model/cmd_zem.h"
#include "condition/model/com_guard.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/connection.h"
#include "platform/com/object.h"

namespace zem {

class CUndoManager final
    : public tk::com::ComObject<IZemUndoManager, ISupportErrorInfo, IConnectionPointContainer> {
 public:
  CUndoManager() { commands_.reserve(32); }

  HRESULT get_Disable(VARIANT_BOOL* pVal) override;
  HRESULT put_Disable(VARIANT_BOOL newVal) override;
  HRESULT get_Description(LONG lPosition, BSTR* pbInfo) override;
  HRESULT Undo(LONG lPosition) override;
  HRESULT Redo(LONG lPosition) override;
  HRESULT Clear() override;

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid, [&]() -> HRESULT {
      return riid == IZemUndoManager::iid ? S_OK : S_FALSE;
    });
  }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override {
    return Guarded(IConnectionPointContainer::iid, [&]() -> HRESULT {
      return tk::com::EnumConnectionPointsOf({&events_, &dispEvents_}, pp);
    });
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    return Guarded(IConnectionPointContainer::iid, [&]() -> HRESULT {
      return tk::com::FindConnectionPointIn({&events_, &dispEvents_}, riid, pp);
    });
  }

  // Records a command that has just run; deletes it when disabled.
  void AddCommand(std::unique_ptr<CCmdZem> command);
  void SetReleased(bool released);
  bool IsReleased() const { return released_; }
  LONG Count() const { return static_cast<LONG>(commands_.size()); }

 protected:
  void FinalRelease() override { SetReleased(true); }

 private:
  HRESULT Fail(const char* text, HRESULT hr);
  CCmdZem* GetCommand(LONG position);
  HRESULT Restore(LONG position, bool redo);

  bool released_ = false;
  bool disabled_ = false;
  std::vector<std::unique_ptr<CCmdZem>> commands_;
  tk::com::ConnectionPoint<_IUndoEvents> events_{this};
  tk::com::ConnectionPoint<IDispatch> dispEvents_{this, _DIUndoEvents::iid};
};

}  // namespace zem
