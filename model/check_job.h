// One check run over a whole block: the compiler front, the list that
// receives the messages of strings that fail, and the record each string
// fills before it is filed.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class CBlock;
class CCompiler;

struct CCompileMessageRecord {
  int32_t kind = 0;
  int32_t locationClass = 0;
  const void* locationObject = nullptr;
  int32_t locationWord = 0;
  int32_t linePart = 0;  // 0 first string, 1 first operand, 2 second operand
  int32_t errorNumber = 0;
  std::string text;
};

// Where a run files its messages (the document's compile message list).
class CCompileMessageSink {
 public:
  virtual ~CCompileMessageSink() = default;
  virtual void AddMessage(const CCompileMessageRecord& record) = 0;
};

// Ends a run when the user pressed Escape.
class CUserInterrupt : public std::runtime_error {
 public:
  CUserInterrupt() : std::runtime_error("user interrupt") {}
};

class CCheckJob {
 public:
  void SetWindow(void* window) { m_window = window; }
  void SetBlock(CBlock* block) { m_block = block; }
  void SetCompiler(CCompiler* compiler) { m_compiler = compiler; }
  // Null for a run in the background thread: nothing is filed.
  void SetMessageList(CCompileMessageSink* list) { m_messages = list; }
  void SetOptions(uint32_t options) { m_options = options; }
  void SetMainWindow(void* window) { m_mainWindow = window; }
  // Asked after each string while messages are filed; true ends the run.
  void SetEscapePoll(std::function<bool()> poll) { m_escape = std::move(poll); }

  void* GetWindow() const { return m_window; }
  CBlock* GetBlock() const { return m_block; }
  CCompiler* GetCompiler() const { return m_compiler; }
  CCompileMessageSink* GetMessageList() const { return m_messages; }
  uint32_t GetOptions() const { return m_options; }
  void* GetMainWindow() const { return m_mainWindow; }
  CCompileMessageRecord& GetMessageRecord() { return m_record; }
  bool EscapePressed() const { return m_escape && m_escape(); }

 private:
  void* m_window = nullptr;
  CBlock* m_block = nullptr;
  CCompiler* m_compiler = nullptr;
  CCompileMessageSink* m_messages = nullptr;
  CCompileMessageRecord m_record;
  uint32_t m_options = 0;
  void* m_mainWindow = nullptr;
  std::function<bool()> m_escape;
};
