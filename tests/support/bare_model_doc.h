// A document that only holds a block: no compiler front, no views, and
// renaming references changes nothing. For benchmarks and fuzz targets.
#pragma once

#include <string>

#include "model/block.h"
#include "model/model_doc.h"

class CBareModelDoc : public CModelDoc {
 public:
  CBareModelDoc() : m_block(this) {}
  CBlock* GetBlock() override { return &m_block; }
  void RenameReferences(const std::string&, const std::string&) override {}
  bool IsStepNumberKnown(int) override { return false; }
  bool IsTransitionNumberKnown(int) override { return false; }

 private:
  CBlock m_block;
};
