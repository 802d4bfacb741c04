// A document that only holds a block: no compiler front, no views, and
// renaming references changes nothing. For benchmarks and fuzz targets.
#pragma once

#include "model/block.h"
#include "model/model_doc.h"

class CBareModelDoc : public CModelDoc {
 public:
  CBareModelDoc() : m_block(this) {}
  CBlock* GetBlock() override { return &m_block; }

 private:
  CBlock m_block;
};
