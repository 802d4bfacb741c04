// The block link as the chart model asks it: the identity of the block in
// the host's project. The link (CBlockLink) belongs to the document above
// the model, which hands it down (IDocSourceWriter::GetBlockLink).
#pragma once

#include <string>

#include "platform/base/types.h"

class IBlockLink {
 public:
  virtual ~IBlockLink() = default;
  // The block's symbol name; empty when it has none.
  virtual std::string GetSymbol() = 0;
  // The block's FB number.
  virtual WORD GetNumber() = 0;
  // The block format version, 2 or 3.
  virtual int GetFormatVersion() = 0;
};
