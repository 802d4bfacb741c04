/*
 * Runs a syntax check over a block one element at a time, so that it can stop or let others at the
 * model in between. Elements gathers the objects, Run steps through them and CheckOne picks the
 * check for the type. One job is shared by all checks and carries the block, the compiler and the
 * message list.
 */
#include "online/block_check.h"

#include <optional>
#include <vector>

#include "front/compiler_front.h"
#include "model/block.h"
#include "model/function_call.h"
#include "model/net_iterator.h"
#include "model/op_list.h"
#include "model/permanent_kop.h"
#include "model/step.h"
#include "model/takro_net.h"
#include "model/transition.h"

namespace {

// The elements in check order: permanent instructions before the chains,
// after them, every step, every transition.
std::vector<CLObject*> Elements(CBlock& block) {
  std::vector<CLObject*> out;
  for (BOOL atBegin : {TRUE, FALSE}) {
    COpList* list = block.GetPermanentList(atBegin);
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (CLObject* o = list->GetAt(i)) out.push_back(o);
  }
  // The filter is the outer loop, so the steps of all chains come before the first transition.
  for (int filter : {kFilterSteps, kFilterTransitions}) {
    for (size_t c = 0; c < block.GetChainCount(); ++c) {
      CTakroNet* chain = block.GetChain(c);
      if (!chain || !chain->GetHead()) continue;
      CNetIterator it(chain->GetHead(), filter, kModeColumnFirst);
      for (CNode* n = it.First(); n; n = it.Next()) out.push_back(n);
    }
  }
  return out;
}

// An object of none of these types is passed over, though Run still counts it.
void CheckOne(CLObject* o, CCheckJob* job) {
  if (auto* step = dynamic_cast<CStep*>(o))
    step->CheckSyntax(job);
  else if (auto* transition = dynamic_cast<CTransition*>(o))
    transition->CheckSyntax(job);
  else if (auto* condition = dynamic_cast<CKop*>(o))
    condition->CheckSyntax(job);
  else if (auto* call = dynamic_cast<CFunctionCall*>(o))
    call->CheckSyntax(job);
}

}  // namespace

CBlockSyntaxCheck::CBlockSyntaxCheck(CBlock& block, CCompiler* compiler, std::recursive_mutex& modelLock,
                                     CCompileMessageSink* messages)
    : m_block(block), m_modelLock(modelLock) {
  m_job.SetBlock(&block);
  m_job.SetCompiler(compiler);
  m_job.SetMessageList(messages);
}

// True also when shouldContinue ended the run early; false only after a user interrupt.
bool CBlockSyntaxCheck::Run(const std::function<bool()>& shouldContinue) {
  m_checked = 0;
  // What the check defines stays out of the block interface.
  CCompiler* compiler = m_job.GetCompiler();
  CIfcThreadSuppress quiet(compiler ? compiler->GetInterfaceUpdater() : nullptr);
  std::vector<CLObject*> elements;
  // Starts empty, which differs from any stamp, so the first pass fills the list.
  std::optional<uint64_t> stamp;
  try {
    for (size_t i = 0;; ++i) {
      if (!shouldContinue()) return true;
      std::lock_guard model(m_modelLock);
      // Looked up afresh when the block may have changed since the last
      // element.
      if (const uint64_t now = ModelStructureStamp(); stamp != now) {
        // The list holds plain pointers, so they are used only under the lock and while the stamp
        // is unchanged.
        elements = Elements(m_block);
        stamp = now;
      }
      if (i >= elements.size()) break;
      CheckOne(elements[i], &m_job);
      ++m_checked;
    }
    if (shouldContinue()) {
      std::lock_guard model(m_modelLock);
      m_block.UpdateOperandTables(nullptr);
    }
  } catch (const CUserInterrupt&) {
    m_job.GetMessageRecord().errorNumber = kCheckInterrupted;
    return false;
  }
  return true;
}
