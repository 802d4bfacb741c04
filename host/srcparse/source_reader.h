// The reader of the block source text: it walks the text line by line,
// construct by construct, and drives the editor's import callbacks. The
// text is outside input: whatever it holds, the reader ends with a result
// and a message, reads at most kMaxSourceBytes and nests nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/srcparse/srcparse.h"

namespace tk::srcparse {

// The largest source file the reader takes.
constexpr std::size_t kMaxSourceBytes = 64u << 20;

class SourceReader {
 public:
  // Reads `cp1252` (the file's bytes) and drives `callback`. S_OK after the
  // end of the block was accepted; S_FALSE for a faulty text or a callback
  // that answered anything but S_OK (positive); the callback's failure code
  // when it answered one.
  HRESULT Run(std::string_view cp1252, ITqAsciiInput* callback);

  // "line L, column C: what" of the last S_FALSE; empty when the callback
  // stopped the parse (it has reported the reason).
  const std::string& ErrorText() const { return error_; }
  int ErrorLine() const { return errorLine_; }
  // Where the reader is (1-based; 0 outside a parse) and how far, 0..100.
  int Line() const { return running_ ? static_cast<int>(index_) + 1 : 0; }
  int Column() const { return running_ ? column_ : 0; }
  int Progress() const;

 private:
  struct SyntaxError {
    std::string what;
  };
  struct Stopped {
    HRESULT hr;
  };

  void Block();
  void Header();
  void BlockComment(std::string_view line);
  void LinkList(std::string_view line);
  void Settings(bool pragma);
  void Language();
  void Interface();
  void Permanent(bool atBegin);
  void Step(std::string_view line, bool initial);
  void Transition(std::string_view line);
  void Condition(std::string_view line, bool transition);
  void Action(std::string_view line);
  void Call(std::string_view line, bool permanent, bool atBegin);
  // A node's head after its keyword: the delete mark, the name and the
  // number pragma; false when the name is absent.
  void NodeHead(std::string_view rest, bool step);
  void FromToList(std::string_view rest, bool targets);
  std::string Comment(std::string_view line);
  // The text of a call up to its closing parenthesis, over as many lines as
  // it takes.
  std::string JoinCall(std::string_view first);

  bool AtEnd() const { return index_ >= lines_.size(); }
  std::string_view Current() const { return lines_[index_]; }
  // The next line that is not blank; false at the end of the text.
  bool NextNonBlank();
  [[noreturn]] void Fail(const std::string& what);
  [[noreturn]] void Fail(const std::string& what, std::size_t byteColumn);

  void Call0(HRESULT (ITqAsciiInput::*method)());
  void Call1(HRESULT (ITqAsciiInput::*method)(BSTR), std::string_view text);
  void CallFlag(HRESULT (ITqAsciiInput::*method)(SHORT), bool flag);
  void CallText(std::string_view text, bool quoted);

  ITqAsciiInput* callback_ = nullptr;
  std::vector<std::string> lines_;
  std::size_t index_ = 0;
  int column_ = 0;
  std::size_t total_ = 0;
  std::vector<std::size_t> offsets_;
  bool running_ = false;
  bool bodySeen_ = false;      // a permanent section, step or transition
  bool interfaceSeen_ = false;
  std::string error_;
  int errorLine_ = 0;
};

// A word of a line: a #"..."# text (quoted: its inside), a §...§ text (its
// inside), or characters up to a blank or one of `stops` (blanks inside
// double quotes belong to the word). `pos` moves past the word.
struct SourceWord {
  std::string text;
  bool quoted = false;
  bool found = false;
};
SourceWord ScanSourceWord(std::string_view line, std::size_t& pos, std::string_view stops);

// "(*" and "*)" come back from their escaped forms "( *" and "* )".
std::string UnescapeSourceComment(std::string_view text);

}  // namespace tk::srcparse
