// The compile message list of a document: the messages of the last check or
// compile, each resolved to the chart object it speaks of and logged with
// its chart location prefix into a host trace buffer of the list's own,
// which supplies the texts the message view shows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "front/compiler_front.h"
#include "front/tq_error.h"
#include "host/objbase/aut.h"
#include "model/search_pos.h"

class CBlock;
class CLObject;

// What the list tells the message view.
class ICompileMessageView {
 public:
  virtual ~ICompileMessageView() = default;
  virtual void SetHasResults(bool hasResults) = 0;
  // Repaints the line of a message (-1: everything).
  virtual void RepaintLine(int index) = 0;
};

class CCompileMessageList {
 public:
  // Resource strings put before a text of host error group 0 and 1.
  static constexpr UINT kGroup0Prefix = 50084;
  static constexpr UINT kGroup1Prefix = 50085;

  CCompileMessageList(CBlock* block, int mode);
  ~CCompileMessageList();
  CCompileMessageList(const CCompileMessageList&) = delete;
  CCompileMessageList& operator=(const CCompileMessageList&) = delete;

  void SetView(ICompileMessageView* view) { m_view = view; }
  void SetBlock(CBlock* block) { m_block = block; }

  void Reset();
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  // Replaces the messages with the copies of a check or compile: errors
  // first, then warnings.
  void AddResults(int mode, int warningCount, int errorCount,
                  const std::vector<CCompileMessageCopy>& warnings,
                  const std::vector<CCompileMessageCopy>& errors);
  // Adds them without resetting anything.
  void AddResultsKeep(int warningCount, int errorCount, const std::vector<CCompileMessageCopy>& warnings,
                      const std::vector<CCompileMessageCopy>& errors);
  void AddMessage(const CCompileMessageCopy& copy);
  // Logs every message again (errors, then warnings) and selects the first.
  void Relog();
  // After a jump: every message logged again, so that the texts name the
  // places as they are now; the selection stays and the view shows the
  // texts as results.
  void RelogAfterJump();

  // Messages by one index: errors first, then warnings; null past the end.
  const CCompileMessage* GetMessage(int index) const;
  int GetErrorCount() const { return static_cast<int>(m_errors.size()); }
  int GetWarningCount() const { return static_cast<int>(m_warnings.size()); }
  int GetFlaggedWarningCount() const;
  int GetTotal() const { return GetErrorCount() + GetFlaggedWarningCount(); }
  // 2 errors, 1 warnings, 3 none at warning level 210, else 0.
  int GetSummaryState(int warningLevel) const;

  // The host's text of the trace entry at the index, with the group
  // prefix; the entry becomes the selection. Empty beyond the entries.
  std::string GetText(int index, bool repaint);
  int GetTextCount() const;
  void Select(int index, bool repaint);
  int GetSelection() const { return m_selection; }

  // Resolves the message at the index to its place in the chart and makes
  // it the selection; false when it resolves to nothing. The position
  // record gets the kind (3 step comment, 5 step, 6 interlock, 7
  // supervision, 8 action, 10 transition, 11 transition condition, 17
  // permanent element), the target object, the owning node, the network
  // position (index + 1) in `field` and the action sub-index in
  // `character`. A step or transition that is not found leaves the target
  // null.
  bool Resolve(int index, CSearchPos& pos);
  // Whether the message at the index still speaks of its object: the
  // object is looked for where the message's kind puts it and the
  // message's element (and an action's index) follow the object's place
  // now. A message without object fits; one whose object has left the
  // block does not. A condition message of number 501 fits while the
  // condition still holds its placeholder.
  bool IsStillValid(int index);
  // The place of one message in the chart.
  static bool ResolveLocation(CBlock* block, const CCompileMessage& message, CSearchPos& pos);

  HAUTTRACE GetTraceBuffer() const { return m_buffer; }
  bool HasTraceBuffer() const { return m_buffer != nullptr; }

 private:
  void LogAll();
  CCompileMessage* MutableMessage(int index);

  std::vector<CCompileMessage> m_errors;
  std::vector<CCompileMessage> m_warnings;
  CBlock* m_block;
  int m_mode;
  HAUTTRACE m_buffer = nullptr;
  std::unique_ptr<CCompilerError> m_error;
  int m_selection = 0;
  ICompileMessageView* m_view = nullptr;
};
