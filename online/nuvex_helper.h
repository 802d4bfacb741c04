// The jump from an operand of the chart back to the operator screens: the
// operand's address and the connection of the block's controller go to the
// operator-screen system's coupling library, which the editor finds in the
// operator-screen installation and loads at run time. Each step can be
// traced into a file of the user's choice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/objbase/aut.h"
#include "host/viskel/viskel.h"

class CCompiler;

// What the jump reads of the document.
class INuvexDocument {
 public:
  virtual ~INuvexDocument() = default;
  // The document's compiler front (the operand's address); null without one.
  virtual CCompiler* GetNuvexCompiler() = 0;
  // The online resource of the block (its CPU module) as the block link
  // knows it; null when the link has none.
  virtual HAUTOBJ GetOnlineResource() = 0;
  // The block's program container (its block folder); null when none.
  virtual HAUTOBJ GetProgramContainer() = 0;
};

class CNuvexHelper {
 public:
  CNuvexHelper() = default;
  ~CNuvexHelper();
  CNuvexHelper(const CNuvexHelper&) = delete;
  CNuvexHelper& operator=(const CNuvexHelper&) = delete;

  // The coupling library of the operator-screen installation named in the
  // registry: empty when it is not installed or the file is missing.
  std::string FindCouplingLibrary();
  const std::string& GetPath() const { return m_path; }
  void SetPath(std::string path) { m_path = std::move(path); }
  // Loads the library from the path (not with an empty path); true when it
  // is loaded.
  bool LoadLibrary();
  void FreeLibrary();
  bool IsLoaded() const { return m_module != nullptr; }

  // The trace of the jumps: on, into the file at `path`.
  void SetTrace(bool on, std::string path) {
    m_trace = on;
    m_tracePath = std::move(path);
  }
  // Asked when the operator-screen system did not find the place: open
  // the operator screens anyway? Default: message 7646 as a question.
  void SetAskOpenAnyway(std::function<bool()> ask) { m_ask = std::move(ask); }

  // The jump; true when the operator-screen system showed the place.
  bool JumpToHmi(INuvexDocument& doc, const std::string& operand);

  // The records of a jump, as handed to the library (for the trace and
  // the tests): the connection of a resource object by its attributes,
  // false with the trace lines of what was missing.
  static bool FillConnection(HAUTOBJ resource, VISKEL_CONNECTION& connection, std::string& trace,
                             bool& failed);

 private:
  std::string m_path;
  void* m_module = nullptr;
  bool m_trace = false;
  std::string m_tracePath;
  std::function<bool()> m_ask;
};
