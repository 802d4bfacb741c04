// Texts of the chart that the compiler must understand: each knows whether
// it is valid, the error number of its last check and its owner object.
// Step and transition names register themselves in the compiler's symbol
// tables, so that duplicate names and numbers show the moment they are typed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"

class CCompiler;
class CLObject;

class CSyntaxString {
 public:
  CSyntaxString() = default;
  // A text given here is not checked.
  explicit CSyntaxString(std::string text);
  virtual ~CSyntaxString() = default;
  CSyntaxString(const CSyntaxString&) = default;
  CSyntaxString& operator=(const CSyntaxString&) = default;

  const std::string& GetText() const { return m_text; }
  // Assigns and checks (with the owner's compiler front) when the text differs.
  void SetText(const std::string& text);
  void AppendText(const std::string& text);

  virtual BOOL IsValid() const { return m_error ? FALSE : TRUE; }
  virtual void SetError(uint32_t number);
  // Checks the text; without a front, the owner's one. FALSE without any.
  BOOL Check(CCompiler* compiler = nullptr);
  virtual BOOL Parse(CCompiler* compiler);
  virtual void OnBeforeChange() {}

  uint32_t GetErrorNumber() const { return m_errorNumber; }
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
};

// An operand: the text and its other form (symbolic beside absolute).
class CSyntaxOpd : public CSyntaxString {
 public:
  CSyntaxOpd() : m_kind(255) {}
  explicit CSyntaxOpd(std::string text) : CSyntaxString(std::move(text)) {}

  BOOL Parse(CCompiler* compiler) override;

  BOOL GetSymbolicText(std::string& out) const;
  BOOL GetAbsoluteText(std::string& out) const;
  void SetSymbolicText(const std::string& text);
  void SetAbsoluteText(const std::string& text);
  BOOL IsAbsolute() const { return m_absolute; }
  const std::string& GetAlternative() const { return m_alternative; }
  unsigned char GetStoredKind() const { return m_kind; }

  // Empty text: TRUE only when text and alternative are both empty.
  BOOL Matches(const std::string& text, BOOL ignoreCase) const;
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
  BOOL Parse(CCompiler* compiler) override;
};

// Name and number of a step or transition and their registration in the
// compiler's symbol table, with the fall-back to the last accepted name or
// number when the table refuses.
class CSyntaxNodeName : public CSyntaxString {
 public:
  BOOL IsValid() const override { return IsNameValid() && IsNumberValid(); }
  BOOL Parse(CCompiler* compiler) override;
  virtual BOOL IsNumberValid() const { return m_numberError ? FALSE : TRUE; }
  virtual BOOL IsNameValid() const { return m_error ? FALSE : TRUE; }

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

  int GetNumber() const { return m_number; }
  int GetConfirmedNumber() const { return m_confirmed; }
  const std::string& GetPreviousName() const { return m_previous; }
  BOOL IsRegistered() const { return m_registered; }

 protected:
  CSyntaxNodeName() { Reset(); }
  virtual int32_t Define(CCompiler& c, int number, const std::string& name) = 0;
  virtual int32_t Undefine(CCompiler& c, int number, const std::string& name) = 0;
  // Status texts: number or name already used, not valid.
  virtual int UsedText() const = 0;
  virtual int InvalidText() const = 0;

 private:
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
