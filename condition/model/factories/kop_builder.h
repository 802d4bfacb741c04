// Builds a LAD network element by element and hands it to a condition:
// the creation and linking that the model factories and the XML reader use.
#pragma once

#include <vector>

#include "condition/model/elements/element.h"

namespace zem {

class CKopNetworkBuilder {
 public:
  explicit CKopNetworkBuilder(CCondition* condition) : condition_(condition) {}
  // Drops what was built and not installed.
  ~CKopNetworkBuilder();
  CKopNetworkBuilder(const CKopNetworkBuilder&) = delete;
  CKopNetworkBuilder& operator=(const CKopNetworkBuilder&) = delete;

  // A new element of that element id, with its operands built from the
  // type and a fresh negative id; null for an id the catalogue does not
  // know. The first start element becomes the network's head.
  CElement* Add(LONG elementId);
  static void LinkRight(CElement* left, CElement* right);
  static void LinkDown(CElement* upper, CElement* lower);

  // Replaces the condition's network by the one built (the builder is
  // empty afterwards). Fails without a start element.
  HRESULT Install();

 private:
  CCondition* condition_;
  std::vector<tk::com::ComPtr<IUnknown>> elements_;
  CElement* start_ = nullptr;
};

}  // namespace zem
