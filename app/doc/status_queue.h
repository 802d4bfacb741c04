// The application's queue of status services: the documents whose status
// display had an answer and waits for the idle pass that checks or
// restarts its status requests. A burst of answers leads to one serve per
// idle pass and per document.
#pragma once

#include <deque>

// A document's status service as the queue serves it.
class IStatusService {
 public:
  virtual ~IStatusService() = default;
  // The service's document is closing: it is taken out, not served.
  virtual bool IsClosing() const = 0;
  // The idle pass's work: restart or check the status requests.
  virtual void ServeQueued() = 0;
};

class CStatusQueue {
 public:
  // Puts the service at the head, unless the queue holds it already.
  void AddRecentJob(IStatusService* service);
  // The twin: a closing service leaves the queue.
  void RemoveRecentJob(IStatusService* service);
  // One idle pass: while the framework asks for more idle time every
  // queued service is taken from the head and served once (a closing one
  // and a repeat of the one just served are skipped); otherwise the head
  // is dropped unserved.
  void ServeIdle(bool moreIdle);
  bool Holds(const IStatusService* service) const;
  bool IsEmpty() const { return m_queue.empty(); }

 private:
  std::deque<IStatusService*> m_queue;
};
