// ZemUndoManager3: the list of a condition's executed commands; undo and
// redo any of them by its position.
#pragma once

#include <deque>
#include <memory>

#include "condition/model/com/com_guard.h"
#include "condition/model/commands/cmd_zem.h"
#include "condition/model/include/zem_interfaces.h"
#include "platform/com/connection.h"
#include "platform/com/object.h"

namespace zem {

class CUndoManager final
    : public tk::com::ComObject<IZemUndoManager, ISupportErrorInfo, IConnectionPointContainer> {
 public:
  CUndoManager() = default;

  HRESULT get_Disable(VARIANT_BOOL* pVal) override;
  HRESULT put_Disable(VARIANT_BOOL newVal) override;
  HRESULT get_Description(LONG lPosition, BSTR* pbInfo) override;
  HRESULT Undo(LONG lPosition) override;
  HRESULT Redo(LONG lPosition) override;
  HRESULT Clear() override;

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    return Guarded(ISupportErrorInfo::iid,
                   [&]() -> HRESULT { return riid == IZemUndoManager::iid ? S_OK : S_FALSE; });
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

  // How many commands the list keeps at most: each holds two snapshots of
  // the whole condition, so an endless session must not keep them all.
  static constexpr std::size_t kDefaultLimit = 256;

  // Records a command that has just run; deletes it when disabled. When
  // the list is full, the oldest command goes; positions stay what they
  // were (the oldest ones answer "Invalid index!" from then on).
  void AddCommand(std::unique_ptr<CCmdZem> command);
  void SetReleased(bool released);
  bool IsReleased() const { return released_; }
  // The position the next recorded command gets.
  LONG Count() const { return first_ + static_cast<LONG>(commands_.size()); }
  // The oldest position still recorded (Count() when none is).
  LONG FirstPosition() const { return first_; }
  // At least 1.
  void SetLimit(std::size_t limit) { limit_ = limit < 1 ? 1 : limit; }
  std::size_t Limit() const { return limit_; }

 protected:
  void FinalRelease() override { SetReleased(true); }

 private:
  HRESULT Fail(const char* text, HRESULT hr);
  CCmdZem* GetCommand(LONG position);
  HRESULT Restore(LONG position, bool redo);

  bool released_ = false;
  bool disabled_ = false;
  std::deque<std::unique_ptr<CCmdZem>> commands_;
  LONG first_ = 0;  // position of commands_.front()
  std::size_t limit_ = kDefaultLimit;
  tk::com::ConnectionPoint<_IUndoEvents> events_{this};
  tk::com::ConnectionPoint<IDispatch> dispEvents_{this, _DIUndoEvents::iid};
};

}  // namespace zem
