// The scripted command interface: test tools and the host drive an open
// block through one-line commands beginning with "Tq_", given as the option
// text of an "edit" request. Problems go as "ERROR: " lines into the log
// file <host folder>/Z9tmp/TqPym.log instead of message boxes.
#pragma once

#include <string>
#include <vector>

#include "host/ifxeditor/ifxeditor.h"
#include "platform/com/unknown.h"

class CTqDoc;
class IAppWindows;

class CPymTools {
 public:
  // Section codes of the interface variable commands.
  static constexpr int kSectionIn = 1311, kSectionOut = 1321, kSectionInOut = 1331, kSectionStat = 1341,
                       kSectionTemp = 1352;
  // Error of a line that begins with no command word (module "TKR").
  static constexpr long kMsgUnknownCommand = 1087;
  // The element commands of the condition inserts.
  static constexpr unsigned kCmdContact = 32793, kCmdNegContact = 32794, kCmdCompare = 32795,
                            kCmdFupAnd = 32905, kCmdFupOr = 32906, kCmdFupCompare = 32907;
  static constexpr unsigned kCmdInsertStep = 32786, kCmdDelete = 32783, kCmdInsertAction = 32858;
  // The chart views' editing modes: insert commands act at once (direct) or arm a tool.
  static constexpr unsigned kCmdEditModeDirect = 32888, kCmdEditModeTool = 32889;

  explicit CPymTools(IAppWindows& windows) : m_windows(windows) {}
  virtual ~CPymTools() = default;
  CPymTools(const CPymTools&) = delete;
  CPymTools& operator=(const CPymTools&) = delete;

  // Runs one line against `doc` (null: the commands that need a document do
  // nothing). 1 when the caller must close the document, else 0.
  int Execute(CTqDoc* doc, const std::string& line);

  // Appends "ERROR: <text>\r\n" to the log.
  void LogError(const std::string& text);
  // Appends the document's compile errors of error group 1, each as
  // "<parent path>: ERROR: <text>\r\n".
  void LogMessages(CTqDoc& doc);

  // The log file: the host's installation folder, "/Z9tmp/TqPym.log";
  // empty when the host's folder is not known.
  static std::string LogPath();
  // The type code of a variable's type text (upper case, first prefix of
  // the table wins); 0 for an empty or unknown text (`known` false for an
  // unknown one).
  static int TypeCode(const std::string& type, bool* known = nullptr);
  // The message-use code of a kind ("NONE", "SFC52", "SFC52S", "SFC18",
  // "SFC17"); 0 for any other text.
  static long MessageUseCode(const std::string& kind);
  // Whether a message-use value (code form 240..255, else bit form)
  // already means the kind of `code`.
  static bool MessageUseMeans(long value, long code);

 private:
  void Append(const std::string& text);
  int GenerateSource(CTqDoc& doc);
  void FindReplace(CTqDoc& doc, const std::string& args);
  void SaveOpen(CTqDoc& doc);
  // The number of the first token ("S12", "t3" for `letter` 'S', 'T'); 0
  // with `missing` logged when there is none, -1 with the token logged when
  // its number is not one of 0 to 65535.
  int LeadingNumber(const std::vector<std::string>& tokens, char letter, const char* missing);
  void InsertAction(CTqDoc& doc, const std::string& args);
  void InsertCondition(CTqDoc& doc, unsigned command, const std::string& args);
  // Writes the operands of a new element through its own interfaces: a
  // contact its operand, a comparison its first and second, an and-box or
  // or-box its first input's; false for any other element.
  static bool WriteElementOperands(unsigned command, IUnknown* element, const std::string& operand,
                                   const std::string& second);
  // The root item of the document's block interface; null (logged) without one.
  tk::com::ComPtr<IIfxItem> InterfaceRoot(CTqDoc& doc);
  void AddVariable(CTqDoc& doc, int section, const std::string& args);
  void DeleteVariable(CTqDoc& doc, const std::string& args);
  void Select(CTqDoc& doc, const std::string& args);
  void SetMessages(CTqDoc& doc, const std::string& kind);

  IAppWindows& m_windows;
};
