#include "online/recompile.h"

#include <list>
#include <mutex>

#include "model/step.h"
#include "model/transition.h"
#include "platform/base/not_built.h"

namespace {

// The process-wide message list with its cursor, the result word and the
// cancel message number (one recompile at a time).
struct MessageList {
  std::list<RecoMessage> entries;
  std::list<RecoMessage>::const_iterator cursor;
  bool cursorValid = false;
  DWORD result = 0;
  WORD cancelNumber = 0;
};

MessageList& Messages() {
  static MessageList& list = *new MessageList;
  return list;
}

}  // namespace

DWORD NextRecompileMessage(int mode, RecoMessage* out) {
  MessageList& m = Messages();
  switch (mode) {
    case 1:
      if (m.entries.empty()) return kRecoCancelled;
      m.cursor = m.entries.begin();
      m.cursorValid = true;
      if (out) *out = *m.cursor;
      return 0;
    case 2:
      if (!m.cursorValid) return 1;
      if (std::next(m.cursor) == m.entries.end()) return kRecoCancelled;
      ++m.cursor;
      if (out) *out = *m.cursor;
      return 0;
    case 3:
      if (out) {
        *out = RecoMessage{};
        out->number = m.cancelNumber;
        out->value = 0;
      }
      return 0;
    default:
      return kRecoCancelled;
  }
}

void FreeRecompileMessages() {
  MessageList& m = Messages();
  m.entries.clear();
  m.cursorValid = false;
}

void AddRecompileMessage(LONG value, WORD number, WORD locationKind, WORD locationNumber, DWORD numberKind) {
  MessageList& m = Messages();
  m.entries.push_back({number, 0, value, locationKind, locationNumber, numberKind});
  m.result = kRecoDoneWithMessages;
}

CStep* CRecompileRun::StepAt(int index) const {
  return index > 0 && static_cast<size_t>(index) < reco.m_stepNodes.size() ? reco.m_stepNodes[index] : nullptr;
}

CTransition* CRecompileRun::TransitionAt(int index) const {
  return index > 0 && static_cast<size_t>(index) < reco.m_transitionNodes.size() ? reco.m_transitionNodes[index]
                                                                                  : nullptr;
}

void CRecompileRun::PollCancel() {
  if (env.PollEscapeKey()) throw CRecompileCancel();
}

CVK2Recompiler::CVK2Recompiler(CModelDoc* doc) : m_doc(doc) {}

CVK2Recompiler::~CVK2Recompiler() = default;

DWORD CVK2Recompiler::Recompile(CBlock*, IRecompileEnv*, BOOL) { NotBuilt("recompile driver"); }
