// Statement-list code of the block library: operands, statements, code
// lists, the operation table and the assembler/disassembler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk::blkcomp {

enum class Mnemonics : uint8_t { German = 0, International = 1 };

// Area codes (low five bits of an operand's area byte).
enum Area : uint8_t {
  kAreaNone = 0,
  kAreaInput = 2,
  kAreaOutput = 3,
  kAreaMemory = 4,
  kAreaData = 5,      // shared data block (and the DB block itself)
  kAreaInstance = 6,  // instance data block
  kAreaLocal = 7,
  kAreaTimer = 8,
  kAreaCounter = 9,
  kAreaConstant = 10,
  kAreaSystemData = 11,  // SDB block
  kAreaFc = 12,
  kAreaFb = 13,
  kAreaSfc = 14,
  kAreaSfb = 15,
  kAreaPeriphIn = 16,   // periphery inputs PEB/PEW/PED (PIB/PIW/PID)
  kAreaPeriphOut = 17,  // periphery outputs PAB/PAW/PAD (PQB/PQW/PQD)
};

// Size classes of an address operand.
enum Size : uint8_t { kSizeNone = 0, kSizeBit = 1, kSizeByte = 2, kSizeWord = 3, kSizeDword = 4, kSizeBlock = 5 };

enum class OperandKind : uint8_t {
  None = 0,
  Address = 1,      // area, size, byte.bit, optional DB number ("DB5.DBX 1.0")
  Register = 2,     // area size [AR1,P#byte.bit] / [AR2,P#byte.bit]
  Memory = 3,       // area size [inner], inner a double-word address or an interface name;
                    // T [inner], Z [inner] with a word address or a name (area timer/counter)
  TimerCounter = 4, // T n, Z n / C n
  Constant = 5,
  Named = 6,        // interface name with dotted path, optional leading '#'
  Block = 7,        // FC n, FB n, SFC n, SFB n, DB n, SDB n, DI n (instance data block)
};

// Written form of a constant; decides its text and its type code.
enum class ConstForm : uint8_t {
  Int = 1,      // 123, -5
  Long = 2,     // L#123
  Byte = 3,     // B#16#FF
  Word = 4,     // W#16#FFFF
  Dword = 5,    // DW#16#FFFFFFFF
  Binary = 6,   // 2#0101
  Counter = 7,  // C#999
  Time = 8,     // T#1s500ms
  Y4Time = 9,   // Y4T#2s
  Pointer = 10, // P#byte.bit
  Real = 11,    // 1.500000e+00 (value holds the IEEE bits of a double)
  Char = 12,    // 'A'
  String = 13,  // 'text' (in name)
  Bool = 14,    // TRUE / FALSE
  Date = 15,    // D#1990-03-01 (value: days since 1 January 1990)
  Tod = 16,     // TOD#12:30:00.000 (value: milliseconds since midnight)
};

struct Operand {
  OperandKind kind = OperandKind::None;
  uint8_t area = kAreaNone;
  uint8_t size = kSizeNone;
  uint8_t reg = 0;          // Register: 1 or 2; Named: 1 when written with '#'
  uint16_t db = 0;          // Address: data block of a fully qualified address
  uint32_t address = 0;     // byte address, timer/counter/block number
  uint8_t bit = 0;
  ConstForm form = ConstForm::Int;
  int64_t value = 0;        // Constant value; Pointer: byte * 8 + bit
  std::string name;         // Named path, String text, Memory inner name
  // Memory: the inner double word when it is an address (area, address).
  uint8_t inner_area = kAreaNone;
  uint32_t inner_address = 0;
  // Named: where the block's interface places the item, when it was
  // resolved (size != kSizeNone): area kAreaInstance or kAreaLocal, size,
  // address and bit as for an address; item_type the item's type code.
  uint8_t item_type = 0;

  bool operator==(const Operand&) const = default;

  // Type code of the operand (1 BOOL, 2 BYTE, 3 CHAR, 4 WORD, 5 INT, ...).
  uint8_t TypeCode() const;
};

// Operation codes that code outside this library relies on.
enum OpCode : uint8_t {
  kOpA = 1, kOpAN = 2, kOpO = 3, kOpON = 4, kOpX = 5, kOpXN = 6, kOpS = 7, kOpR = 8, kOpAssign = 9,
  kOpNot = 10, kOpFP = 11, kOpFN = 12, kOpL = 16, kOpT = 17, kOpSV = 39, kOpSI = 40, kOpSE = 41,
  kOpLC = 42, kOpSA = 43, kOpSS = 44, kOpZR = 59, kOpZV = 60, kOpCall = 64, kOpUC = 65, kOpCC = 66,
  kOpCmpI = 103, kOpCmpR = 104, kOpCmpD = 105, kOpSPA = 112, kOpSPB = 113, kOpSPBN = 119,
  kOpOpenDb = 80, kOpLoop = 128, kOpSPL = 129, kOpBracket = 142, kOpSet = 231, kOpClr = 233, kOpClose = 235, kOpSave = 237,
  kOpBEA = 238, kOpNop0 = 239, kOpNop1 = 240,
  // Operations whose operand is part of the mnemonic (no operand of their own).
  kOpLoadDbLength = 160, kOpLoadDbNumber = 161, kOpLoadDiLength = 162, kOpLoadDiNumber = 163,
  kOpAr1ToAr2 = 164, kOpAr2ToAr1 = 167, kOpSwapAr = 168,
};

// Comparator kinds of the comparison operations.
enum Comparator : uint8_t { kCmpEq = 16, kCmpNe = 17, kCmpGe = 18, kCmpGt = 19, kCmpLe = 20, kCmpLt = 21 };

enum class OperandClass : uint8_t {
  None,      // no operand
  Bit,       // bit operand required
  BitOpt,    // bit operand or none (O)
  Value,     // byte/word/dword operand or constant
  Store,     // byte/word/dword operand (T)
  Counted,   // timer or counter for LC
  Timer,     // timer
  Counter,   // counter
  Jump,      // label
  Call,      // block with optional instance
  BlockOnly, // block (UC, CC)
  Pointer,   // optional pointer/dword operand (LAR1, TAR1, +AR1)
  IntReq,    // integer constant required (INC, DEC, +)
  IntOpt,    // integer constant or none (shifts)
  DataBlock, // DB n or DI n
  ConstOpt,  // constant or none (word logic)
};

struct OpInfo {
  uint8_t code;
  const char* german;
  const char* international;
  OperandClass operand;
  uint8_t comparator;  // for the comparison operations
};

// The operation entry for a code (and comparator), or null.
const OpInfo* FindOp(uint8_t code, uint8_t comparator = 0);
const std::vector<OpInfo>& OpTable();

struct CallParam {
  Operand operand;
  uint8_t bit_flag = 0;
  bool operator==(const CallParam&) const = default;
};

struct Statement {
  uint8_t op = 0;
  uint8_t comparator = 0;
  std::string label;   // label of this statement (up to four characters)
  std::string target;  // jump target label
  std::vector<Operand> operands;  // 0 to 2
  std::vector<std::optional<CallParam>> params;  // actual parameters 1..n
  uint8_t instance_flag = 0;  // 1 when operand 1 is a name of the block's interface
  int32_t target_index = -1;  // after linking: statement index of the target, -1 external

  bool operator==(const Statement&) const = default;
};

// A code list holds one network: statement 0 is the list head, the
// statements proper are 1..count-1.
struct CodeList {
  std::vector<Statement> statements{Statement{}};
  bool operator==(const CodeList&) const = default;
};

inline constexpr size_t kMaxLabel = 4;
inline constexpr size_t kMaxText = 255;

// Area byte that ParseOperand reports beside the operand.
enum OperandClassByte : uint8_t {
  kParsedLocalRef = 8,   // "#name"
  kParsedAbsolute = 9,   // absolute address, constant, block
  kParsedSymbol = 10,    // symbol of the program's symbol table
  kParsedInterface = 12, // interface name
};

// Operand text to operand. Returns 0 or a result code; `parsed` gets the
// area byte above.
uint32_t ParseOperandText(std::string_view text, Mnemonics m, Operand& out, uint8_t* parsed = nullptr);
// Canonical absolute text of an operand.
std::string OperandText(const Operand& op, Mnemonics m);
// Symbolic text ("\"name\"") when the symbol resolver knows the address, else empty.
std::string OperandSymbol(const Operand& op);

uint32_t AssembleText(std::string_view text, Mnemonics m, Statement& out);
std::string DisassembleText(const Statement& st, Mnemonics m, bool symbolic = false);
std::string Mnemonic(uint8_t code, uint8_t comparator, Mnemonics m);

// Name of the block's interface: identifiers with indexes and dotted paths.
bool IsPath(std::string_view s);

// Resolves the names of the block's interface in the operands of a
// statement (operands and call parameters) through the interface resolver;
// declarations is the caller's declaration list, block the block object
// (either may be null). Names the interface does not have stay unresolved.
void ResolveNames(Statement& st, const void* declarations, const void* block);
// Brings the interface names of statements first..last up to date with the
// interface of block: 0, BLKCOMP_W_TYPE_UNRESOLVED (a name the interface no
// longer has), BLKCOMP_W_ADDRESS_MOVED (an item that moved; the operand now
// holds its new place) or BLKCOMP_W_NO_INTERFACE (names, but no interface
// to check them against), the first of these that applies.
uint32_t CheckNames(CodeList& list, size_t first, size_t last, const void* block);

// Resolves the jump targets of the list; duplicate labels fail.
uint32_t LinkList(CodeList& list);
// Statement well-formed: a known operation with operands of its class.
bool CheckStatement(const Statement& st);

}  // namespace tk::blkcomp
