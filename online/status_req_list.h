// The online test's list of status requests: the chart model adds its
// requests to it while a block is watched online.
#pragma once

#include "model/status_req_list.h"

class CStatusReqList : public IStatusReqList {
 public:
  // Not built yet: throws CNotBuiltError.
  BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE addrByte, WORD addrWord) override;
};
