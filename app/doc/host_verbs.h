// The host tools that the block window starts on the block's related
// objects (the CPU module, the offline block folder, the symbol table, the
// online and offline block), the jumps into the host's cross references and
// message configuration, and the block's alarm message classes at the
// host's message server.
//
// The tools run as host verbs (AUTDoVerb). The menu commands reach them
// through the document's command target, which also says when they are
// enabled: when their object exists and the application is not
// write-protected.
#pragma once

#include <cstdint>
#include <string>

#include "host/objbase/aut.h"
#include "platform/base/types.h"
#include "platform/ui/cmd_target.h"

class CTqDoc;
struct COperandInfo;

// The block window's commands of the host tools.
enum CTqHostToolCommand : UINT {
  kCmdModuleState = 32799,
  kCmdCpuReset = 32801,
  kCmdCpuTimeDate = 32802,
  kCmdCpuMode = 32803,
  kCmdCpuStatus = 32804,
  kCmdCrossReferences = 32824,
  kCmdSymbolTable = 32825,
  kCmdCompareOnlineOffline = 32845,
  kCmdCrossReferenceFilter = 32878,
};

// A block that a cross-reference entry names: its block kind (the kind
// codes of the syntax strings: 8 OB, 10 DB, 12 FC, 13 SFC, 14 FB, 15 SFB),
// its number and the five location numbers of the use.
struct CRelatedBlock {
  int blockKind = 0;
  int number = 0;
  unsigned location[5] = {0, 0, 0, 0, 0};
};

class CTqDocHostTools : public CCmdTarget {
 public:
  explicit CTqDocHostTools(CTqDoc& doc);
  CTqDocHostTools(const CTqDocHostTools&) = delete;
  CTqDocHostTools& operator=(const CTqDocHostTools&) = delete;

  // The verb of a host-tool command ("" for another command) and the
  // object it runs on (null when the block has none).
  static const char* VerbOf(UINT command);
  HAUTOBJ ObjectOf(UINT command) const;
  // Enabled: the command's object exists and the application is not
  // write-protected.
  bool IsEnabled(UINT command) const;

  // Runs the host verb of the command on its object in an object set of
  // its own: the verb's result, 0 when there is no object (nothing
  // happens), -1 when no object set can be opened (error 1077).
  int RunHostTool(UINT command);
  // Compares the block online and offline through the host ("COMPARE_EX"
  // on the offline block folder); the verb's result, a failure reported as
  // error 7619.
  int CompareOnlineOffline();

  // Opens the block that a cross-reference entry names through the host
  // ("EDIT" with `parameter`, or "XREF" and the five location numbers):
  // the verb's result; -1 when the block is not in the offline folder.
  int OpenRelatedObject(const CRelatedBlock& block, const char* parameter);
  // The host's cross-reference dialog for an operand ("XREFDIA" on the
  // folder's cross-reference object): the verb's result, 0 when the
  // operand has no area (nothing runs), -1 without a single
  // cross-reference object. Failures show the held-back host errors.
  int OpenHostXrefDialog(const COperandInfo& operand);
  // The host's message configuration of the instance data block
  // ("MLDSERVER"): the verb's result, -1 without an instance data block.
  // A failure shows the held-back host errors.
  int ConfigureMessages();
  // Whether the block has an instance data block (the online one of a
  // block that lives only in the controller).
  bool HasInstanceDB() const { return InstanceDB() != nullptr; }

  // Reads the acknowledgement flags of the two alarm message classes of
  // the instance data block (interlock, then supervision) into the flags:
  // 0 when one of them changed, else 1 (also when there is no instance
  // data block or object set).
  int SyncAlarmFlags(BYTE& interlockFlag, BYTE& supervisionFlag);
  // After the FB number changed: the message objects of the FB named
  // "Z9TakroFB<n>" take the new number. The message server offers no
  // search and replace of message texts, so when names changed and none
  // had the new name already, the two alarm classes of the instance data
  // block are removed (the next compile makes them afresh). 1 when an
  // object already had the new name and the classes stay, else 0.
  int RenumberAlarmMessages();

  // Flags of the host verbs that open blocks: 0 when the link was not
  // opened by the host, 3 in write-protected mode, else 2.
  int OpenFlags() const;

 private:
  HAUTOBJ InstanceDB() const;

  CTqDoc& m_doc;
};
