// The compiler-interface form of a condition: its logic as a network of the
// block library (host/blkcomp, the Net functions) with one element record
// per contact, box and end element, and the conversions
//   text -> expression tree -> network   (CKop::ParseToNetwork, BuildFromTree)
//   network -> expression tree -> text   (CKop::GetCompif, with element numbers).
// The compile run reads this form, the recompiler writes it (CKop::SetCompif).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/blkcomp/blkcomp.h"
#include "model/source_import_kop.h"
#include "model/visitor.h"
#include "platform/base/types.h"

class CKop;

// Element types of the records (and of the library's elements).
enum : SHORT {
  kKopOpEnd = 2,
  kKopOpContact = 144,
  kKopOpNegContact = 145,
  kKopOpBoxInt = 96,
  kKopOpBoxReal = 102,
  kKopOpBoxDint = 108,
  kKopOpBox = 112,  // a box whose comparison is set right after it is made
};

// Markers of the elements made from the placeholders "#1#" and "#2#".
enum : LONG { kKopMarker1 = 0x1234, kKopMarker2 = 0x1235 };

// One element record: the operand texts of a contact, box or the end
// element. position + 1 is the element number that condition texts use.
struct CKopOpInfo {
  SHORT type = 0;
  LONG marker = 0;
  std::string operand[2];  // a box: left and right operand
  LONG words[2] = {1, 1};
  LONG position = 0;
  HBCNETELEM element = 0;
};
// Owned records; element 0 is the head (new records go in front).
using CKopOpInfoList = std::vector<std::unique_ptr<CKopOpInfo>>;

// The expression tree (CKopTreeNode, its kinds and NormalizeKopTree) is
// the one the condition-text callback builds (model/source_import_kop.h).

// A group of one member is that member, and a group inside a group of its
// own kind joins it. Built into the network, an OR inside an OR would join
// the outer group behind its last branch and so change the order of the
// operands and their element numbers; a normalised tree is flattened before
// it is built.
void FlattenKopTree(CKopTreeNode& root);

// Whether an operand text is written as it stands in a condition text
// (else it is quoted #"..."#).
BOOL IsKopOperandShape(const std::string& text);

// The records of a tree read from a network, by node.
using CKopTreeRecords = std::map<const CKopTreeNode*, const CKopOpInfo*>;

// The condition text of a tree; numbering writes "@n " behind every
// operand that carries a record (n = position + 1); highest gets the
// highest number written.
std::string KopTreeToText(const CKopTreeNode& root, const CKopTreeRecords& records, BOOL numbering, LONG& highest);

// Turns the condition-text callback's normalised trees into networks: the
// tree (its texts through the operand-text normaliser, flattened) is built
// into a fresh condition of the target's document, whose network the
// target copies.
class CKopNetworkBuilder : public IKopTreeBuilder {
 public:
  bool BuildFromTree(CKop& target, const CKopTreeNode& root) override;
};

// The outside block source parser's condition-text entry, driven with a
// condition-text callback (TqKopInput) whose target is the condition and
// whose builder is CKopNetworkBuilder: the parser's result (S_OK when
// parsed), or why the parser could not be made.
HRESULT ParseConditionTextToNetwork(CKop& target, const std::string& text);
// A condition text without the element ids ("@n", "@-n") that its compiler
// form carries behind operands and comparators; quoted parts stay.
std::string WithoutElementIds(const std::string& text);

// A message of the network conversions (number, line, column, text).
struct CKopNetMessage {
  LONG number = 0;
  LONG line = 0;
  LONG column = 0;
  std::string text;
};

// The compiler-interface state a condition keeps. The network is owned and
// freed with the condition.
class CKopCompif {
 public:
  CKopCompif();
  ~CKopCompif();
  CKopCompif(const CKopCompif&) = delete;
  CKopCompif& operator=(const CKopCompif&) = delete;

  HBCNET network = nullptr;
  CKopOpInfoList records;
  CKopOpInfo* cursor = nullptr;
  LONG cursorFlag = 0;   // 1: a box replaces at the element itself
  LONG words[5] = {0, 0, 1, 1, 0};
  HBCNETELEM marker1 = 0;  // the element made from "#1#"
  HBCNETELEM marker2 = 0;  // the element made from "#2#"
  bool hasMarker1 = false, hasMarker2 = false;
  uint32_t owner[3] = {0, 0, 0};
  BYTE flags = 0;
  std::vector<CKopNetMessage> messages;
  int buildDepth = 0;  // nesting of the tree being built
};

// The walk over a condition's network in the order its text is written:
// each Next reports a code (1 a group opens, 2/3 the next/last branch of a
// group, 4 to 7 a branch ends, 10 contact, 11 box, 13 end element, 0 the
// walk is over) and the element reached.
class CKopNetWalk {
 public:
  explicit CKopNetWalk(HBCNET network);
  int Next();
  HBCNETELEM Element() const { return m_current; }

 private:
  struct Info {
    HBCNETELEM partner = 0;
    uint32_t subKind = 0;
    uint16_t kind = 0;
    bool ok = false;
  };
  Info Read(HBCNETELEM element) const;
  std::vector<HBCNETELEM> Downstream(HBCNETELEM element) const;

  HBCNET m_network;
  HBCNETELEM m_current = 0;
  int m_depth = -1;
  int m_counter[16] = {};
  int m_limit[16] = {};
  int m_steps = 0;
  bool m_over = false;
};

// Every condition of a block into its network (before code is generated),
// and every condition's text from its network (right after).
class CPutCompifVisitor : public CEmptyModelVisitor {
 public:
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;
};
class CGetCompifVisitor : public CEmptyModelVisitor {
 public:
  void VisitKop(CKop* kop) override;
  void VisitPermanentKop(CPermanentKop* kop) override;
};
