#include "condition/common/key_navigator.h"

#include <algorithm>

#include "platform/base/not_built.h"
#include "platform/com/unknown.h"

namespace pel {

using tk::com::ComPtr;

namespace {
constexpr LONG kOperandType = 1;
[[noreturn]] void NetworkMovesNotBuilt() { NotBuilt("the keyboard moves over a condition network"); }
}  // namespace

void COperandOrder::Assign(const std::vector<ComPtr<IUnknown>>& operands, bool reversed) {
  operands_.assign(operands.begin(), operands.end());
  if (reversed) std::reverse(operands_.begin(), operands_.end());
}

long COperandOrder::IndexOf(IUnknown* element) const {
  if (!element) return -1;
  for (std::size_t i = 0; i < operands_.size(); ++i)
    if (operands_[i] && tk::com::IsSameObject(operands_[i].Get(), element)) return static_cast<long>(i);
  return -1;
}

COperandOrder::Target COperandOrder::EditableOperand(IUnknown* element) {
  if (!element) return nullptr;
  if (access_.TypeOf(element) == kOperandType) return ComPtr<IUnknown>(element);
  NetworkMovesNotBuilt();
}

COperandOrder::Target COperandOrder::Owner(IUnknown* element) {
  if (!element || access_.TypeOf(element) != kOperandType) return nullptr;
  return access_.OwnerOf(element);
}

COperandOrder::Target COperandOrder::NextOperand(IUnknown* element) {
  if (!element || operands_.empty()) return nullptr;
  const long i = IndexOf(element);
  return i < 0 || i + 1 == static_cast<long>(operands_.size()) ? operands_.front() : operands_[i + 1];
}

COperandOrder::Target COperandOrder::PreviousOperand(IUnknown* element) {
  if (!element || operands_.empty()) return nullptr;
  const long i = IndexOf(element);
  return i <= 0 ? operands_.back() : operands_[i - 1];
}

COperandOrder::Target COperandOrder::NextIncorrectOperand(IUnknown* element) {
  const long n = static_cast<long>(operands_.size());
  const long at = IndexOf(element);
  // From the entry after the element round to it; the whole order when the
  // element is not in it.
  const long first = at < 0 ? 0 : at + 1;
  const long count = at < 0 ? n : n - 1;
  for (long k = 0; k < count; ++k) {
    const ComPtr<IUnknown>& candidate = operands_[(first + k) % n];
    if (candidate && !access_.OperandFlagOf(candidate.Get(), OperandFlag::correct)) return candidate;
  }
  return nullptr;
}

COperandOrder::Target COperandOrder::LeftOf(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::RightOf(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::Above(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::Below(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::HomeTarget(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::EndTarget(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::RangeStart(IUnknown*) { NetworkMovesNotBuilt(); }
COperandOrder::Target COperandOrder::RangeEnd(IUnknown*) { NetworkMovesNotBuilt(); }

}  // namespace pel
