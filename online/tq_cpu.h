// The CPU link of a document: the connection to the controller that runs
// its block. It reads the instance data block's trailer from the
// controller, turns the status requests of the chart into block-status
// jobs, activates them, hands every answer item to the status item that
// asked for it and ends the jobs again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/onlblock/onlblock.h"
#include "model/step.h"
#include "online/inst_db.h"
#include "online/status_job.h"
#include "online/status_req_list.h"

class CBlock;
class CCompiler;
class CLObject;
class CNode;
class CStep;

// Editor messages and titles of the CPU link.
inline constexpr LONG kMsgNoOnlinePath = 1057;
inline constexpr LONG kMsgStatusOverflow = 1011;
inline constexpr UINT kTitleStatus = 50110;
// The answer timer: an activation that gets no answer within its period
// marks the status as timed out.
inline constexpr UINT kAnswerTimer = 56797;
inline constexpr UINT kAnswerTimerPeriodMs = 5000;

// What the CPU link asks of its document.
class ITqCpuDocument {
 public:
  virtual ~ITqCpuDocument() = default;
  virtual CBlock* GetBlock() = 0;
  virtual CCompiler* GetCompiler() = 0;
  // The online path of the block (the controller's socket); empty: none.
  virtual std::string GetOnlinePath() = 0;
  // Lets the user choose the instance data block; TRUE when one was chosen.
  virtual BOOL SelectInstanceDB() { return FALSE; }
  virtual WORD GetInstanceDBNumber() = 0;
  // The time stamps of the blocks in the controller: the online block and
  // its instance data block belong to the document's block. FALSE ends
  // the connect with kHostBlockMismatch.
  virtual BOOL CheckOnlineBlock() = 0;
  // The online instance data block's host object (null: none); the
  // operand items tell the compiler front its record offsets from it.
  virtual HAUTOBJ GetOnlineInstanceDB() = 0;
  // The views add the requests of the objects they show.
  virtual void CollectViewStatusRequests(CStatusParamBlock& params) = 0;
  // Reports an editor message, or a host result code, with a title.
  virtual void ReportError(LONG number, UINT title) = 0;
  virtual void ReportHostError(DWORD code, UINT title) = 0;
  // The objects whose shown status changed with an answer: their figures
  // are drawn again. The objects' operand tables stay as they are (the
  // status items point into their rows).
  virtual void RefreshOnlineObjects(const std::vector<CLObject*>& objects) = 0;
  // The document's status window: the receiver of the controller's answer
  // notices (each with its job's key). Without one the answers wait until
  // ServeAnswers takes them.
  virtual std::function<void(WORD key)> StatusNotice() { return {}; }
  // The answer timer on the active chart view: started at every
  // activation, killed when an answer is fetched or the status ends.
  virtual void StartAnswerTimer() {}
  virtual void KillAnswerTimer() {}
  // The sequencer's displayed step (its number) as an answer gave it.
  virtual void SetStatusRefresh(int value) {}
};

// The sequencer's state as the last answers gave it; the document and the
// views show it.
struct CSequencerStatus {
  BOOL statusRunning = FALSE;  // the document's status flag
  BOOL running = FALSE, stopped = FALSE;
  DWORD modeWord = 0;
  WORD flagWord = 0;
  int refresh = 0;
  CNode* stepToShow = nullptr;
};

// The counts of the status requests that the status bar's debug display
// shows: the items asked of those in the list, the answer items that
// brought data of those in the last answer, the operand values asked of
// the operand items in the list.
struct CStatusCounts {
  int requested = 0, items = 0;
  int results = 0, answered = 0;
  int values = 0, operands = 0;
};

// The online fields of a step that the chart view shows beside its state.
using CStepOnline = CStep::COnlineFields;

// Offsets in the instance data block, from the trailer.
using CStatusOffsets = tk::onl::SeqAreas;

class CTqcpu {
 public:
  explicit CTqcpu(ITqCpuDocument& doc);
  virtual ~CTqcpu();
  CTqcpu(const CTqcpu&) = delete;
  CTqcpu& operator=(const CTqcpu&) = delete;

  // Opens the connection, checks the online blocks' time stamps and
  // decodes the trailer: 0, 1 without an online path, else a host result
  // (kHostBlockMismatch when the controller's block is not the
  // document's). A failure leaves the link disconnected.
  DWORD Connect();
  // Connect in three steps, for a caller that talks to the controller away
  // from the window's thread. BeginConnect finds the online path and the
  // instance data block's number (0, else 1 without a path); OpenLink only
  // talks to the controller (any thread: the connection and the instance
  // data block's image); FinishConnect takes what it got, with Connect's
  // results.
  struct COpenedLink {
    DWORD opened = 0;  // the connection's opening
    DWORD read = 0;    // the reading of the instance data block
    std::unique_ptr<tk::onl::Connection> link;
    WORD pduSize = 0;
    std::vector<BYTE> image;
  };
  DWORD BeginConnect(std::string& path, WORD& db);
  static COpenedLink OpenLink(const std::string& path, WORD db);
  DWORD FinishConnect(COpenedLink opened);
  DWORD Disconnect();
  DWORD BuildStatusTable();
  // Takes the ready answer of a job: 0, or the host result of a fetch that
  // failed (reported already).
  DWORD FetchEvent(WORD key);
  DWORD EvaluateEvent(WORD key);
  DWORD CheckStatus();
  DWORD StopIfIdle();
  LONG EndStatus();
  BOOL IsOwnEvent(WORD key) const;
  int FindNodeIndex(int number, int kind) const;

  // One pass over the answers that wait (a link whose document has no
  // status window): every ready answer is fetched and evaluated
  // (ServeEvent), then ServeIdle. 0, or the host result that ended the pass.
  DWORD ServeAnswers();
  // The answer notice of one job: fetches and evaluates its answer. A
  // failure while the answer is evaluated ends the status requests and is
  // reported: its result, else 0.
  DWORD ServeEvent(WORD key);
  // The status window's idle pass: rebuilds the status requests on a
  // restart request, else activates the jobs again when none is
  // outstanding. 0, or the host result that ended the pass; a lost
  // connection disconnects the link.
  DWORD ServeIdle();
  // Takes the answers that have come, without waiting (their notices go
  // out). 0, or kOnlLost when the connection broke: the link disconnects.
  DWORD PollLink();
  BOOL IsStopRequested() const { return m_stopRequest; }
  // The status requests end at the next answer once none is outstanding.
  void RequestStop() {
    if (m_statusRunning) m_stopRequest = TRUE;
  }

  // ---- what the status items read and write ----
  BOOL IsConnected() const { return m_connected; }
  BOOL IsStatusRunning() const { return m_statusRunning; }
  BOOL IsStatusComplete() const { return m_statusComplete; }
  const CTrailer& Trailer() const { return m_trailer; }
  const CStatusOffsets& Offsets() const { return m_offsets; }
  int MaxTval2() const { return m_trailer.maxTval + 2; }
  int MaxSact2() const { return m_trailer.maxSact + 2; }
  BOOL Reduced() const { return m_trailer.reduced; }
  WORD DbNumber() const { return m_dbNumber; }
  CNode* StepAt(int index) const;
  CNode* TransitionAt(int index) const;
  CBlock* GetBlock() const { return m_block; }
  CCompiler* GetCompiler() const { return m_doc.GetCompiler(); }
  HAUTOBJ GetOnlineInstanceDB() const { return m_doc.GetOnlineInstanceDB(); }
  BOOL IsForced() const { return m_forceEvaluation; }
  BOOL IsFirstAnswer() const { return m_firstAnswer; }
  BOOL TPerm() const { return m_tPerm; }
  BOOL IlPerm() const { return m_ilPerm; }
  void SetPermSwitches(BOOL tPerm, BOOL ilPerm);
  const std::vector<int>& FaultySteps() const { return m_faultySteps; }
  void SetFaultySteps(std::vector<int> steps);
  void SetGoToFirstActiveStep(BOOL on) { m_goToFirstActive = on; }
  BOOL TakeGoToFirstActiveStep();
  BOOL IsRestartRequested() const { return m_restart; }
  // The next idle pass ends the status requests and builds them again.
  void RequestRestart() { m_restart = TRUE; }
  // The displayed step of an answer: kept and handed to the document.
  void SetStatusRefresh(int value);
  CSequencerStatus& Sequencer() { return m_sequencer; }
  // The online fields of the step at a table index; null when none is there.
  CStepOnline* StepOnline(int index) const;
  const CStepOnline* FindStepOnline(int index) const { return StepOnline(index); }
  // The criteria word of a transition as the last answer gave it (bit n:
  // criterion n + 1); 0 before any.
  DWORD TransitionCriteria(int index) const;
  void SetTransitionCriteria(int index, DWORD criteria) { m_criteria[index] = criteria; }
  CStatusReqList* GetRequestList() const { return m_requests.get(); }
  size_t JobCount() const { return m_jobs.size(); }
  size_t AnswerCount() const { return m_answerCount; }
  const CStatusCounts& Counts() const { return m_counts; }
  // The connection (ovrin and tests drive the same controller through it).
  tk::onl::Connection* GetConnection() const { return m_link.get(); }

 private:
  DWORD ServePass();
  DWORD Guarded(const std::function<DWORD()>& pass);
  void ResetOnlineStates();
  DWORD AddRequestItem(const CRequestItem& item, const CItemKey& key);
  DWORD InstallJob(CStatusJobEntry& entry);
  DWORD ActivateJobs();
  void DeleteJobs();
  // Clears the jobs; during an answer's walk they are kept until it ended.
  void DropJobs();
  CStatusJobEntry* FindJob(WORD key);
  void Fail(DWORD code);

  ITqCpuDocument& m_doc;
  CBlock* m_block = nullptr;
  BOOL m_busy = FALSE;
  BOOL m_connected = FALSE;
  BOOL m_statusComplete = TRUE;
  BOOL m_reportOverflow = TRUE;
  WORD m_pduSize = 0;
  BOOL m_firstAnswer = TRUE;
  size_t m_answerCount = 0;
  DWORD m_lastEventError = 0;
  CTrailer m_trailer;
  WORD m_dbNumber = 0;
  CStatusOffsets m_offsets;
  BOOL m_statusRunning = FALSE;
  BOOL m_stopRequest = FALSE;
  BOOL m_forceEvaluation = FALSE;
  std::unique_ptr<CStatusReqList> m_requests;
  std::unique_ptr<CStatusParamBlock> m_params;
  std::vector<CNode*> m_steps, m_transitions;  // entry 0 stays empty
  std::vector<CStatusJobEntry> m_jobs;
  // The answers being walked (EvaluateEvent, nested too), what was dropped
  // meanwhile, and a count of the resets of the items.
  int m_walks = 0;
  std::vector<std::vector<CStatusJobEntry>> m_retiredJobs;
  unsigned m_generation = 0;
  std::vector<int> m_faultySteps;
  BOOL m_restart = FALSE;
  BOOL m_tPerm = FALSE, m_ilPerm = FALSE;
  BOOL m_goToFirstActive = FALSE;
  CSequencerStatus m_sequencer;
  CStatusCounts m_counts;
  std::map<int, DWORD> m_criteria;
  std::unique_ptr<tk::onl::Connection> m_link;
};

// Adds the status requests of every chain of the block as the chart views
// show them: the steps with their actions, the transitions with their
// conditions, and the operand values.
void AddChartStatusRequests(CBlock* block, CStatusParamBlock& params);
// The model's request context of the status display's parameters.
CStatusReqContext StatusContextOf(const CStatusParamBlock& params);

// What a chart view shows, for its status requests: its kind (the view
// kinds of ITqView), the head of the chain it shows (overview, single
// chain) or the step it shows (step detail), its selected object, and
// whether the sequencer's displayed step is asked for (while following).
struct CViewStatusScope {
  int kind = 0;
  CNode* shown = nullptr;
  CLObject* selected = nullptr;
  BOOL display = FALSE;
};
// The requests of one chart view, with the parameter block set for its
// kind: the overview asks for its chain only while T_PERM or IL_PERM is
// on; the single-chain view for its chain with whole step records; the
// step detail view (group byte 1) for its step, the step's next
// transitions and the operand values; the permanent view for both
// permanent lists (operand values unless the records are reduced). The
// number of items added.
int AddViewStatusRequests(CBlock* block, const CViewStatusScope& view, CStatusParamBlock& params);

// Adds the unit of the sequencer's displayed step (requested only while
// the document follows the active step).
void AddDisplayUnitRequest(CStatusParamBlock& params);

// The online path of a project's controller (its socket).
std::string ProjectOnlinePath(const std::string& projectFile);

// The most status jobs one link installs.
inline constexpr size_t kMaxStatusJobs = 8;
