#include "online/status_req_list.h"

#include "platform/base/not_built.h"

BOOL CStatusReqList::Add(std::unique_ptr<CStatusReq>, int, BYTE, WORD) { NotBuilt("CStatusReqList::Add"); }
