// The status requests of the online test as the chart model makes them. The
// request list belongs to the online test above the model (CStatusReqList);
// the model fills in request records and adds them to the list it is given.
#pragma once

#include <memory>

#include "platform/base/types.h"

// Request kinds passed to IStatusReqList::Add.
enum StatusReqKind : int {
  kReqActItem = 2,     // CStatusReqActItem
  kReqTKop = 3,        // CStatusReqTKop
  kReqStep = 4,        // CStatusReqStep
  kReqPermCond = 5,    // CStatusReqPermCond
  kReqTransFlags = 6,  // CStatusTransFlags
  kReqStepFlags = 7,   // CStatusStepFlags
  kReqCondElem = 8,    // CStatusReqCondElem
  kReqOpValue = 9,     // CStatusReqOpValue
};

// A request record; the list takes it over.
class CStatusReq {
 public:
  CStatusReq() = default;
  virtual ~CStatusReq() = default;
  CStatusReq(const CStatusReq&) = delete;
  CStatusReq& operator=(const CStatusReq&) = delete;
};

// A request about one step or transition by its number.
class CNumberStatusReq : public CStatusReq {
 public:
  CNumberStatusReq(int number, int extra) : m_number(number), m_extra(extra) {}
  int GetNumber() const { return m_number; }
  int GetExtra() const { return m_extra; }

 private:
  int m_number;
  int m_extra;
};

class CStatusReqStep : public CNumberStatusReq {
 public:
  using CNumberStatusReq::CNumberStatusReq;
};
class CStatusStepFlags : public CNumberStatusReq {
 public:
  using CNumberStatusReq::CNumberStatusReq;
};
class CStatusTransFlags : public CNumberStatusReq {
 public:
  using CNumberStatusReq::CNumberStatusReq;
};

class CLObject;
class COperand;

// The online value of one row of an operand table; the owner is the step,
// transition or permanent list whose table holds the row.
class CStatusReqOpValue : public CStatusReq {
 public:
  CStatusReqOpValue(COperand* operand, CLObject* owner) : m_operand(operand), m_owner(owner) {}
  COperand* GetOperand() const { return m_operand; }
  CLObject* GetOwner() const { return m_owner; }

 private:
  COperand* m_operand;
  CLObject* m_owner;
};

class IStatusReqList {
 public:
  virtual ~IStatusReqList() = default;
  // Takes the request with its kind and address; FALSE when it was not
  // added (the request is then freed).
  virtual BOOL Add(std::unique_ptr<CStatusReq> req, int kind, BYTE addrByte, WORD addrWord) = 0;
};

// What the model reads and writes while it adds its requests.
struct CStatusReqContext {
  IStatusReqList* list = nullptr;  // none: nothing is requested
  LONG number = 0;                 // written by transitions, read by actions
  BYTE addrByte = 0;
  WORD addrWord = 0;
  BOOL fullStatus = FALSE;
  BOOL operandValues = FALSE;
};
