// The check of a whole block's permanent instructions, steps and
// transitions, as the background check runs it. The model lock is held for
// each element, never between two: the user's thread may change the block
// between two elements, and the elements are looked up afresh whenever the
// block's structure may have changed (ModelStructureStamp).
#pragma once

#include <mutex>

#include "front/background_check.h"
#include "model/check_job.h"

class CBlock;
class CModelDoc;

class CBlockSyntaxCheck : public ICheckBody {
 public:
  // messages: the document's list (inline checks); null for a worker.
  CBlockSyntaxCheck(CBlock& block, CCompiler* compiler, std::recursive_mutex& modelLock,
                    CCompileMessageSink* messages = nullptr);
  bool Run(const std::function<bool()>& shouldContinue) override;
  CCheckJob& Job() { return m_job; }
  // Elements checked by the last run.
  int Checked() const { return m_checked; }

 private:
  CBlock& m_block;
  std::recursive_mutex& m_modelLock;
  CCheckJob m_job;
  int m_checked = 0;
};
