// Texts of the chart that the compiler must understand: each knows whether
// it is valid, the error number of its last check and its owner object.
// Step and transition names register themselves in the compiler's symbol
// tables, so that duplicate names and numbers show the moment they are typed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/types.h"

// The re-entrant lock of the chart model (model_doc.h).
std::recursive_mutex& ModelLock();

class CCheckJob;
class CCompiler;
class CLObject;
class CSyntaxString;
class CCallString;

namespace tk::resources {
class LanguageResources;
}

// Binds the strings of one line (an action line or a call) and checks them
// together; the line check sets error numbers and normalised texts on all
// member strings and returns nonzero when the line is valid.
class CCompositeStxElement {
 public:
  virtual ~CCompositeStxElement() = default;
  virtual BOOL Check(CSyntaxString* asking, CCompiler* compiler, CCheckJob* job) = 0;
  virtual void Bind() = 0;
  // Calls only: rebuilds the parameter list after the callee changed;
  // nonzero when the list cannot be fitted to the callee's interface.
  virtual BOOL RebuildParams(CCallString* callee, CCompiler* compiler, BOOL hostFlag, CCheckJob* job) {
    (void)callee, (void)compiler, (void)hostFlag, (void)job;
    return FALSE;
  }
};

class CSyntaxString {
 public:
  CSyntaxString() = default;
  // A text given here is not checked.
  explicit CSyntaxString(std::string text);
  virtual ~CSyntaxString() = default;
  CSyntaxString(const CSyntaxString&) = default;
  CSyntaxString& operator=(const CSyntaxString&) = default;

  // Every read holds the model lock: a check in the background thread may
  // be rewriting the string at the same time.
  std::string GetText() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_text; }
  // The text itself, for a caller that holds the model lock.
  const std::string& HeldText() const { return m_text; }
  // The form the views show beside the typed one: the symbolic form of an
  // operand when it is known, else the text.
  virtual std::string GetDisplayText() const { return GetText(); }
  // Assigns and checks (with the owner's compiler front) when the text differs.
  void SetText(const std::string& text);
  void AppendText(const std::string& text);

  virtual BOOL IsValid() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_error ? FALSE : TRUE; }
  virtual void SetError(uint32_t number);
  // Checks the text with the job's front, without a job with the owner's
  // one (FALSE without any). With the job's message list, a failure is
  // filed and Escape ends the run with CUserInterrupt.
  virtual BOOL Check(CCheckJob* job = nullptr);
  virtual void SetComposite(CCompositeStxElement* composite) { m_composite = composite; }
  virtual CCompositeStxElement* GetComposite() const { return m_composite; }
  // Checks the text with the front (the owner's when none is given).
  virtual BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr);
  virtual void OnBeforeChange() {}

  uint32_t GetErrorNumber() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_errorNumber; }
  void SetOwner(CLObject* owner) { m_owner = owner; }
  CLObject* GetOwner() const { return m_owner; }
  // The owner's document's front; without an owner the active document's.
  CCompiler* GetCompiler() const;

 protected:
  // Shows a status text of the language resources (the owner's document
  // forwards it to the main window when there is one).
  void ShowStatusText(int stringId) const;

  std::string m_text;
  CLObject* m_owner = nullptr;
  uint32_t m_errorNumber = 0;
  BOOL m_error = FALSE;
  CCompositeStxElement* m_composite = nullptr;
};

// One operand for cross references and operand lists.
struct COperandInfo {
  uint8_t area = 0;
  uint8_t width = 0;
  int16_t blockNumber = 0;  // the data block of a data-block operand
  uint16_t byteAddress = 0;
  uint8_t bit = 0;
  uint8_t access = 0;  // 1 read, 2 written
  std::string text;
  CCompiler* compiler = nullptr;  // the front to ask
};

// An operand: the text and its other form (symbolic beside absolute).
class CSyntaxOpd : public CSyntaxString {
 public:
  CSyntaxOpd() : m_kind(255) {}
  explicit CSyntaxOpd(std::string text) : CSyntaxString(std::move(text)) {}
  CSyntaxOpd(const CSyntaxOpd&) = default;
  // Sets the text through SetText (the target is checked), then takes the
  // source's forms, kind, owner, error state and composite.
  CSyntaxOpd& operator=(const CSyntaxOpd& other);

  // Fills area, width, byte, bit, block and text from the record's front;
  // area 0 when there is no description.
  virtual void GetXrefInfo(COperandInfo& info) const;
  // 0: not an accessed operand; 1 read; 2 written.
  virtual int GetAccess() const { return 0; }
  // Kind character of the absolute form ('-' when not recognised, 255
  // when there is no absolute form or no front).
  unsigned char GetOperandKind();

  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;

  BOOL GetSymbolicText(std::string& out) const;
  std::string GetDisplayText() const override {
    std::string out;
    GetSymbolicText(out);
    return out;
  }
  BOOL GetAbsoluteText(std::string& out) const;
  // The text GetAbsoluteText gives, for a caller that holds the model lock.
  const std::string& HeldAbsoluteText() const;
  void SetSymbolicText(const std::string& text);
  void SetAbsoluteText(const std::string& text);
  BOOL IsAbsolute() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_absolute; }
  std::string GetAlternative() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_alternative; }
  unsigned char GetStoredKind() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_kind; }

  // Empty text: TRUE only when text and alternative are both empty.
  virtual BOOL Matches(const std::string& text, BOOL ignoreCase) const;
  // Trims blanks at both ends and, unless the text is a quoted symbol,
  // removes every blank inside.
  static std::string NormalizeOperandText(const std::string& text);

 protected:
  // Stores a checked pair by the absolute flag.
  void StoreForms(const std::string& absolute, const std::string& symbolic);

  BOOL m_absolute = TRUE;
  std::string m_alternative;
  unsigned char m_kind = 0;
};

// Second operand of an action line (a time or a value).
class CActOpd2String : public CSyntaxOpd {
 public:
  using CSyntaxOpd::CSyntaxOpd;
  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;
};

// Operator of an action line: event and qualifier.
class CActOpString : public CSyntaxOpd {
 public:
  using CSyntaxOpd::CSyntaxOpd;
  // Line check through the composite.
  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;

  // Stores the operand count and splits the text into event and qualifier.
  void SplitOperator(int operandCount);
  BOOL HasSecondOperand() const;
  BOOL HasOperandWord() const;
  BOOL IsCallOperator() const;
  // The same two for a caller that holds the model lock.
  bool HeldSecondOperand() const { return m_operandCount == 2; }
  bool HeldCallOperator() const;
  void GetQualifier(std::string& out) const;
  void GetEvent(std::string& out) const;
  int GetOperandCount() const;
  // Descriptive texts of qualifier and event; empty when unknown.
  void GetDescription(const tk::resources::LanguageResources& resources, std::string& qualifier,
                      std::string& event) const;
  // Text ids of the descriptions; 0 when unknown (exact comparison).
  static int QualifierTextId(const std::string& qualifier);
  static int EventTextId(const std::string& event);

 private:
  BOOL m_operandWord = FALSE;
  std::string m_qualifier;
  std::string m_event;
  int m_operandCount = -1;
};

// One part of a first action operand.
class CActPartString : public CSyntaxOpd {
 public:
  using CSyntaxOpd::CSyntaxOpd;
  // Signal-list description of the part (kind 1).
  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;
};

// First operand of an action line, with its parts.
class CActOpd1String : public CSyntaxOpd {
 public:
  using CSyntaxOpd::CSyntaxOpd;
  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;
  int GetAccess() const override { return 2; }
  // Rebuilds the parts from the front's split of the text, each parsed.
  // A split the library refuses leaves no parts and the string invalid with
  // the library's code.
  void SplitParts(CCompiler* compiler);
  size_t GetPartCount() const;
  const CActPartString& GetPart(size_t index) const;
  CActPartString& GetPart(size_t index);

 private:
  std::vector<CActPartString> m_parts;
};

// Callee of a block call.
class CCallString : public CSyntaxOpd {
 public:
  CCallString() = default;
  explicit CCallString(std::string text) : CSyntaxOpd(std::move(text)) {}
  // Call check of a version-3 front (a version-2 front: error 1); a new
  // callee rebuilds the parameter list, an unchanged one checks the line.
  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;
  // Stores the absolute form as the previous callee.
  void OnBeforeChange() override;

  void ParseBlockAddress();
  void ParseInstanceAddress();
  unsigned char GetBlockKind() const;
  int16_t GetBlockNumber() const;
  unsigned char GetInstanceKind() const;
  int16_t GetInstanceNumber() const;
  std::string GetPreviousCallee() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_previous; }
  // Whether the part up to the first comma differs (case ignored); an
  // empty part on either side counts as a change.
  static bool CalleeChanged(const std::string& previous, const std::string& current);

  static constexpr unsigned char kFB = 14, kFC = 12, kSFB = 15, kSFC = 13, kDB = 10, kSDB = 11, kNone = 255;

 private:
  void ClearAddresses();
  std::string m_previous;
  unsigned char m_blockKind = kNone;
  int16_t m_blockNumber = -1;
  unsigned char m_instanceKind = kNone;
  int16_t m_instanceNumber = -1;
};

// One actual parameter of a call.
class CCallParamString : public CSyntaxOpd {
 public:
  using CSyntaxOpd::CSyntaxOpd;
  // Line check through the composite.
  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;
  // 1 for an input parameter, else 2.
  int GetAccess() const override;

  std::string GetFormalName() const;
  std::string GetDataType() const;
  std::string GetSection() const;
  std::string GetParserText() const;
  void SetFormalName(const std::string& text);
  void SetDataType(const std::string& text);
  void SetSection(const std::string& text);
  void SetParserText(const std::string& text);

 private:
  std::string m_formalName, m_dataType, m_section, m_parserText;
};

// Name and number of a step or transition and their registration in the
// compiler's symbol table, with the fall-back to the last accepted name or
// number when the table refuses.
class CSyntaxNodeName : public CSyntaxString {
 public:
  BOOL IsValid() const override { return IsNameValid() && IsNumberValid(); }
  BOOL Parse(CCompiler* compiler, CCheckJob* job = nullptr) override;
  virtual BOOL IsNumberValid() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_numberError ? FALSE : TRUE; }
  virtual BOOL IsNameValid() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_error ? FALSE : TRUE; }

  void Reset();
  // Registers (and checks) the new number when asked.
  BOOL SetNumber(int number, BOOL registerIt);
  // Without registering, the name counts as unchecked.
  BOOL SetName(const std::string& text, BOOL registerIt);
  // A checked rename.
  void Rename(const std::string& text);
  // Trial checks for a property dialog: the library's code, 2 without a
  // front; the symbol table and the interface views stay as they were.
  int32_t CheckName(const std::string& text, CCompiler* compiler = nullptr);
  int32_t CheckNumber(int number, CCompiler* compiler = nullptr);

  int GetNumber() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_number; }
  int GetConfirmedNumber() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_confirmed; }
  std::string GetPreviousName() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_previous; }
  BOOL IsRegistered() const { std::lock_guard<std::recursive_mutex> g(ModelLock()); return m_registered; }

 protected:
  CSyntaxNodeName() { Reset(); }
  virtual int32_t Define(CCompiler& c, int number, const std::string& name) = 0;
  virtual int32_t Undefine(CCompiler& c, int number, const std::string& name) = 0;
  // Status texts: number or name already used, not valid.
  virtual int UsedText() const = 0;
  virtual int InvalidText() const = 0;

 private:
  // IsValid for a caller that holds the model lock.
  BOOL NameAndNumberValid() const { return m_error || m_numberError ? FALSE : TRUE; }

  int m_number = -1;
  BOOL m_numberError = FALSE;
  int m_confirmed = -1;
  std::string m_previous;
  BOOL m_renumberPending = FALSE;
  BOOL m_registered = FALSE;
};

class CSyntaxStepName : public CSyntaxNodeName {
 protected:
  int32_t Define(CCompiler& c, int number, const std::string& name) override;
  int32_t Undefine(CCompiler& c, int number, const std::string& name) override;
  int UsedText() const override { return 50127; }
  int InvalidText() const override { return 50026; }
};

class CSyntaxTransName : public CSyntaxNodeName {
 protected:
  int32_t Define(CCompiler& c, int number, const std::string& name) override;
  int32_t Undefine(CCompiler& c, int number, const std::string& name) override;
  int UsedText() const override { return 50128; }
  int InvalidText() const override { return 50027; }
};
