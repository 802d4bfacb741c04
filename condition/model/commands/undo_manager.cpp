/*
 * Keeps executed commands in a deque and finds them by position, where first_ is the offset that
 * trimming moves forward. AddCommand appends, trims and then tells both kinds of sinks. Undo and
 * Redo share Restore, which has the command reload its snapshot and then updates the condition's
 * current element. Neither takes the command off the list, so its position stays usable
 * afterwards.
 */
#include "condition/model/commands/undo_manager.h"

#include "condition/model/com/com_guard.h"
#include "condition/model/document/condition.h"
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"

namespace zem {

using tk::com::ComPtr;

HRESULT CUndoManager::Fail(const char* text, HRESULT hr) {
  return tk::com::ReportError(CLSID_Condition3, text, IZemUndoManager::iid, hr);
}

CCmdZem* CUndoManager::GetCommand(LONG position) {
  // With first_ at 3 and 256 commands held, positions 3 to 258 are valid, and position 5 is index
  // 2.
  if (position < first_ || position >= Count()) return nullptr;
  return commands_[static_cast<std::size_t>(position - first_)].get();
}

void CUndoManager::SetReleased(bool released) {
  released_ = released;
  if (released) {
    commands_.clear();
    first_ = 0;
  }
}

void CUndoManager::AddCommand(std::unique_ptr<CCmdZem> command) {
  if (!command) return;
  if (disabled_) return;  // the command is deleted here
  // Trimming raises first_ by one for each command dropped, so this position still fits
  // afterwards: a full list of 256 starting at 0 gives 256, then first_ becomes 1.
  const LONG position = Count();
  commands_.push_back(std::move(command));
  // A loop, because SetLimit lowers the limit without trimming the list.
  while (commands_.size() > limit_) {
    commands_.pop_front();
    ++first_;
  }
  events_.ForEachSink([&](_IUndoEvents* sink) {
    if (sink) sink->CommandExecuted(position);
  });
  dispEvents_.FireDispatch(1, {tk::com::Variant(static_cast<int>(position))});
}

HRESULT CUndoManager::get_Disable(VARIANT_BOOL* pVal) {
  return Guarded(IZemUndoManager::iid, [&]() -> HRESULT {
    if (released_) return Fail("UndoManager already released!", E_FAIL);
    if (!pVal) return Fail("Null pointer assignment!", E_POINTER);
    *pVal = disabled_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CUndoManager::put_Disable(VARIANT_BOOL newVal) {
  return Guarded(IZemUndoManager::iid, [&]() -> HRESULT {
    if (released_) return Fail("UndoManager already released!", E_FAIL);
    // VARIANT_TRUE is -1; a plain 1 is taken too, while other values enable recording.
    disabled_ = newVal == VARIANT_TRUE || newVal == 1;
    return S_OK;
  });
}

HRESULT CUndoManager::get_Description(LONG lPosition, BSTR* pbInfo) {
  return Guarded(IZemUndoManager::iid, [&]() -> HRESULT {
    if (released_) return Fail("UndoManager already released!", E_FAIL);
    if (!pbInfo) return Fail("Null pointer assignment!", E_POINTER);
    *pbInfo = nullptr;
    CCmdZem* command = GetCommand(lPosition);
    if (!command) return Fail("Invalid index!", E_INVALIDARG);
    *pbInfo = tk::com::Utf8ToBstr(command->GetDescription());
    return S_OK;
  });
}

HRESULT CUndoManager::Restore(LONG position, bool redo) {
  if (released_) return Fail("UndoManager already released!", E_FAIL);
  CCmdZem* command = GetCommand(position);
  if (!command) return Fail("Invalid index!", E_INVALIDARG);
  // The restore fires events to the client, which may release this manager; the reference keeps it
  // alive until the result is reported.
  ComPtr<CUndoManager> keepAlive(this);
  const HRESULT hr = redo ? command->Redo() : command->Undo();
  // The snapshot replaced every element: the condition has no current one.
  if (CCondition* condition = command->Condition()) condition->SetCurrentElement(command->Element());
  // A snapshot the condition refuses is reported, not passed off as done.
  if (FAILED(hr)) {
    return Fail(
        redo ? "Redo failed: the condition is unchanged." : "Undo failed: the condition is unchanged.", hr);
  }
  return S_OK;
}

HRESULT CUndoManager::Undo(LONG lPosition) {
  return Guarded(IZemUndoManager::iid, [&] { return Restore(lPosition, false); });
}
HRESULT CUndoManager::Redo(LONG lPosition) {
  return Guarded(IZemUndoManager::iid, [&] { return Restore(lPosition, true); });
}

HRESULT CUndoManager::Clear() {
  return Guarded(IZemUndoManager::iid, [&]() -> HRESULT {
    if (released_) return Fail("UndoManager already released!", E_FAIL);
    commands_.clear();
    // Unlike trimming, clearing restarts the numbering: the next command gets position 0.
    first_ = 0;
    return S_OK;
  });
}

}  // namespace zem
