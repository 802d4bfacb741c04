// Small objects the tests share.
#pragma once

#include "platform/com/com.h"

namespace comtest {

// Reports its reference count so tests can see AddRef/Release balance.
struct IProbe : IUnknown {
  TK_COM_INTERFACE(IProbe, IUnknown, "{5C0E9E11-7A2B-4C3D-9E8F-1A2B3C4D5E6F}")
  virtual ULONG Count() = 0;
};

class Probe final : public tk::com::ComObject<IProbe> {
 public:
  explicit Probe(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Probe() override {
    if (destroyed_) *destroyed_ = true;
  }
  // The count without the reference this call takes.
  ULONG Count() override {
    AddRef();
    return Release();
  }

 private:
  bool* destroyed_;
};

inline ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

}  // namespace comtest
