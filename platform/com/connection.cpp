#include "platform/com/connection.h"

namespace tk::com {

HRESULT FindConnectionPointIn(std::span<IConnectionPoint* const> points, REFIID riid,
                              IConnectionPoint** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (IConnectionPoint* p : points) {
    IID iid{};
    if (SUCCEEDED(p->GetConnectionInterface(&iid)) && iid == riid) {
      p->AddRef();
      *out = p;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT EnumConnectionPointsOf(std::span<IConnectionPoint* const> points,
                               IEnumConnectionPoints** out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    std::vector<ComPtr<IConnectionPoint>> items(points.begin(), points.end());
    return CreateEnumOnVector<IEnumConnectionPoints, ConnectionPointEnumTraits>(std::move(items), out);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace tk::com
