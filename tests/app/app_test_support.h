// Helpers of the registry class tests: raw access to the default store and
// a dock-state double.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/archive.h"
#include "tests/compiler/registry_sandbox.h"

// A docking state double: a list of numbers, archived as count and values.
class FakeDockState : public CObject {
 public:
  FakeDockState() = default;
  explicit FakeDockState(std::vector<LONG> bars) : bars(std::move(bars)) {}
  void Serialize(CArchive& ar) override {
    ++serializeCalls;
    if (ar.IsStoring()) {
      ar << static_cast<DWORD>(bars.size());
      for (LONG b : bars) ar << b;
    } else {
      DWORD n = 0;
      ar >> n;
      bars.clear();
      for (DWORD i = 0; i < n; ++i) {
        LONG b = 0;
        ar >> b;
        bars.push_back(b);
      }
    }
  }
  std::vector<LONG> bars;
  int serializeCalls = 0;
};

inline std::vector<BYTE> Bytes(std::size_t n, BYTE first = 0) {
  std::vector<BYTE> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(first + i);
  return v;
}
