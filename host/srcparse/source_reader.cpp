/*
 * Reads a block source line by line and reports its constructs to an ITqAsciiInput callback. Run
 * converts the text into UTF-8 lines; Block reads the header, then picks a method for each
 * construct by the line's first word or opening marks. The picked methods share the cursor index_
 * and leave it on the line after their construct. Fail throws SyntaxError and the Call helpers
 * throw Stopped for a result other than S_OK, so both unwind to Run, which makes a result code of
 * them. Calls already made are not taken back.
 */
#include "host/srcparse/source_reader.h"

#include <algorithm>
#include <new>

#include "platform/base/codepage.h"

namespace tk::srcparse {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

// A non-empty result is a view into the argument's own storage. Callers rely on that when they
// subtract data pointers to find a column.
std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The first word of a trimmed line.
std::string_view FirstWord(std::string_view line) {
  // Comparing this whole word keeps a line that begins with STEPS from being taken for STEP.
  const std::string_view t = Trim(line);
  return t.substr(0, t.find_first_of(kBlanks));
}

// Lines that begin a construct of the block level.
bool IsBlockKeyword(std::string_view word) {
  // Inner constructs use this list as a guard: when their own end line is missing, the next
  // construct raises an error instead of being swallowed. END_STEP, END_TRANSITION and
  // END_PERM_CONDITION are not in it and are tested where needed.
  return word == "PERM_CONDITION_AT_BEGIN" || word == "PERM_CONDITION_AT_END" || word == "STEP" ||
         word == "INITIAL_STEP" || word == "TRANSITION" || word == "END_FUNCTION_BLOCK" ||
         word == "END_PROGRAM";
}

// A line of the program form ends with " ; ".
std::string_view WithoutLineEnd(std::string_view s) {
  s = Trim(s);
  // Takes off one semicolon, not a run of them: "a ;;" becomes "a ;".
  if (!s.empty() && s.back() == ';') s = Trim(s.substr(0, s.size() - 1));
  return s;
}

void SkipBlanks(std::string_view line, size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r' || line[pos] == '\n'))
    ++pos;
}

constexpr std::string_view kSection = "\xC2\xA7";  // the section sign in UTF-8

}  // namespace

// Reads one word at pos and moves pos behind it, closing marks included. The #"..."# and section
// sign forms lose their marks, and only the first sets quoted. found is false when nothing but
// blanks is left or a stop character comes next; pos then stands at the end or on that character,
// which is how callers notice a ")".
SourceWord ScanSourceWord(std::string_view line, size_t& pos, std::string_view stops) {
  SourceWord word;
  SkipBlanks(line, pos);
  if (pos >= line.size()) return word;
  const std::string_view rest = line.substr(pos);
  if (StartsWith(rest, "#\"")) {
    // The search begins behind the opening marks so that the quote in #"# cannot serve as its own
    // close. An unclosed text falls through to the plain scan below.
    const size_t close = rest.find("\"#", 2);
    if (close != std::string_view::npos) {
      word.text = std::string(rest.substr(2, close - 2));
      word.quoted = true;
      word.found = true;
      pos += close + 2;
      return word;
    }
  }
  if (StartsWith(rest, kSection)) {
    const size_t close = rest.find(kSection, kSection.size());
    if (close != std::string_view::npos) {
      word.text = std::string(rest.substr(kSection.size(), close - kSection.size()));
      word.found = true;
      pos += close + kSection.size();
      return word;
    }
  }
  // Blanks and stop characters between double quotes do not end the word, and the quotes stay in
  // its text.
  bool inQuote = false;
  size_t i = pos;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      inQuote = !inQuote;
      continue;
    }
    if (inQuote) continue;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || stops.find(c) != std::string_view::npos) break;
  }
  if (inQuote) {
    // An unclosed quote: the word ends at the first blank after all.
    i = pos;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && stops.find(line[i]) == std::string_view::npos)
      ++i;
  }
  word.text = std::string(line.substr(pos, i - pos));
  word.found = i > pos;
  pos = i;
  // A value between double quotes because of its blank (program form).
  if (word.text.size() >= 2 && word.text.front() == '"' && word.text.back() == '"') {
    const std::string inner = word.text.substr(1, word.text.size() - 2);
    // "DB 10" loses its quotes because of the blank, while "Motor" keeps them. A blank directly
    // after the opening quote does not count, and a word with further quotes inside, such as "a
    // b"."c", is left alone.
    if (inner.find('"') == std::string::npos && inner.find(' ', 1) != std::string::npos) word.text = inner;
  }
  return word;
}

std::string UnescapeSourceComment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A comment's text cannot hold the real marks, since "*)" would end it, so the source writes
    // them with a blank between. Three characters become two; the loop adds the third step.
    if (text.substr(i, 3) == "( *") {
      out += "(*";
      i += 2;
    } else if (text.substr(i, 3) == "* )") {
      out += "*)";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---- driving --------------------------------------------------------------------

int SourceReader::Progress() const {
  // Answers 100 when no run is active, also after one that failed, and 0 while the lines are still
  // being set up. With the current line starting at byte 500 of 2000 the result is 25.
  if (!running_ || total_ == 0 || lines_.empty()) return running_ ? 0 : 100;
  const size_t at = index_ < offsets_.size() ? offsets_[index_] : total_;
  return static_cast<int>(std::min<size_t>(100, at * 100 / total_));
}

HRESULT SourceReader::Run(std::string_view cp1252, ITqAsciiInput* callback) {
  error_.clear();
  errorLine_ = 0;
  if (!callback) return E_POINTER;
  // Refused before the state is reset and before any callback.
  if (cp1252.size() > kMaxSourceBytes) {
    error_ = "line 1, column 1: the source text is larger than " + std::to_string(kMaxSourceBytes) + " bytes";
    errorLine_ = 1;
    return S_FALSE;
  }
  callback_ = callback;
  lines_.clear();
  offsets_.clear();
  index_ = 0;
  column_ = 1;
  bodySeen_ = false;
  interfaceSeen_ = false;
  total_ = cp1252.size();
  {
    // Lines end with LF (a CR before it belongs to the line end); offsets
    // count the file's bytes.
    size_t start = 0;
    // The equal sign matters: an empty text, or one that ends with LF, still yields a last empty
    // line. That way lines_ holds at least one line when Block starts.
    while (start <= cp1252.size()) {
      size_t end = cp1252.find('\n', start);
      if (end == std::string_view::npos) end = cp1252.size();
      std::string_view line = cp1252.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // Taken before the conversion, as UTF-8 may be longer than the source bytes and Progress
      // compares with total_, which counts source bytes.
      offsets_.push_back(start);
      lines_.push_back(Cp1252ToUtf8(line));
      if (end == cp1252.size()) break;
      start = end + 1;
    }
  }
  running_ = true;
  HRESULT result = S_OK;
  try {
    Block();
  } catch (const SyntaxError& e) {
    errorLine_ = static_cast<int>(std::min(index_, lines_.empty() ? 0 : lines_.size() - 1)) + 1;
    error_ = "line " + std::to_string(errorLine_) + ", column " + std::to_string(column_) + ": " + e.what;
    result = S_FALSE;
  } catch (const Stopped& s) {
    errorLine_ = static_cast<int>(std::min(index_, lines_.empty() ? 0 : lines_.size() - 1)) + 1;
    // error_ stays empty here, which tells a refusal by the callback from a syntax error even when
    // both return S_FALSE.
    result = FAILED(s.hr) ? s.hr : S_FALSE;
  } catch (const std::bad_alloc&) {
    result = E_OUTOFMEMORY;
  }
  running_ = false;
  // The parsing methods hold views into these strings, so they are released only after Block has
  // returned or thrown.
  lines_.clear();
  lines_.shrink_to_fit();
  offsets_.clear();
  callback_ = nullptr;
  return result;
}

// Reports the column already set, which is 1 after NextNonBlank.
void SourceReader::Fail(const std::string& what) { throw SyntaxError{what}; }

// Takes a byte offset from 0 and turns it into a character column from 1 by skipping UTF-8
// continuation bytes. If the line begins with a two-byte letter and a blank, offset 3 gives column
// 3. An offset beyond the line gives the column after its last character.
void SourceReader::Fail(const std::string& what, size_t byteColumn) {
  // Columns count characters.
  const std::string_view line = AtEnd() ? std::string_view() : Current();
  int column = 1;
  for (size_t i = 0; i < byteColumn && i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  column_ = column;
  throw SyntaxError{what};
}

// Stays on the current line if that one is not blank, so a caller that is done with a line must
// advance index_ itself. Returns false at the end of the text.
bool SourceReader::NextNonBlank() {
  while (!AtEnd() && IsBlank(Current())) ++index_;
  column_ = 1;
  return !AtEnd();
}

// S_FALSE counts as a stop too; the same holds for the other Call helpers.
void SourceReader::Call0(HRESULT (ITqAsciiInput::*method)()) {
  const HRESULT hr = (callback_->*method)();
  if (hr != S_OK) throw Stopped{hr};
}

void SourceReader::Call1(HRESULT (ITqAsciiInput::*method)(BSTR), std::string_view text) {
  com::Bstr b(text);
  const HRESULT hr = (callback_->*method)(b);
  if (hr != S_OK) throw Stopped{hr};
}

void SourceReader::CallFlag(HRESULT (ITqAsciiInput::*method)(SHORT), bool flag) {
  // -1 is the COM convention for a true VARIANT_BOOL.
  const HRESULT hr = (callback_->*method)(flag ? SHORT(-1) : SHORT(0));
  if (hr != S_OK) throw Stopped{hr};
}

void SourceReader::CallText(std::string_view text, bool quoted) {
  com::Bstr b(text);
  const HRESULT hr = callback_->AddConditionText(b, quoted ? SHORT(-1) : SHORT(0));
  if (hr != S_OK) throw Stopped{hr};
}

// ---- the block ------------------------------------------------------------------

void SourceReader::Block() {
  Header();
  while (NextNonBlank()) {
    const std::string_view line = Current();
    const std::string_view t = Trim(line);
    const std::string_view word = FirstWord(line);
    if (word == "END_FUNCTION_BLOCK" || word == "END_PROGRAM") {
      if (t != word) Fail("nothing may follow " + std::string(word), line.find(word) + word.size());
      // The whole text is read before the block is finished: EndBlock is
      // the last call, and a block it accepted stays.
      const size_t end = index_;
      ++index_;
      if (NextNonBlank()) Fail("text after the end of the block", Current().find_first_not_of(kBlanks));
      // The look-ahead has moved the cursor. Putting it back makes a refusal by EndBlock show the
      // line of the end keyword.
      index_ = end;
      Call0(&ITqAsciiInput::EndBlock);
      return;
    }
    if (StartsWith(t, "(*$_COM")) {
      BlockComment(line);
    } else if (StartsWith(t, "{")) {
      LinkList(line);
    } else if (t == "CMPSET" || t == "(*$_CMPSET") {
      // The two openings have different closings, and the flag tells Settings which one to wait
      // for.
      Settings(t != "CMPSET");
    } else if (t == "(*$_SETTINGS") {
      Language();
    } else if (word == "PERM_CONDITION_AT_BEGIN" || word == "PERM_CONDITION_AT_END") {
      if (t != word) Fail("nothing may follow " + std::string(word), line.find(word) + word.size());
      // From the first permanent section, step or transition on, an unknown line is an error and
      // no longer the start of an interface.
      bodySeen_ = true;
      Permanent(word == "PERM_CONDITION_AT_BEGIN");
    } else if (word == "STEP" || word == "INITIAL_STEP") {
      bodySeen_ = true;
      Step(line, word == "INITIAL_STEP");
    } else if (word == "TRANSITION") {
      bodySeen_ = true;
      Transition(line);
    } else if (!bodySeen_ && !interfaceSeen_) {
      // Declaration text has no opening word that is tested here, so the first unknown line before
      // the body starts it. It is accepted once.
      Interface();
    } else {
      Fail("a step, a transition, a permanent section or the end of the block expected",
           line.find_first_not_of(kBlanks));
    }
  }
  Fail("END_FUNCTION_BLOCK or END_PROGRAM expected");
}

void SourceReader::Header() {
  if (!NextNonBlank()) Fail("FUNCTION_BLOCK or PROGRAM expected");
  const std::string_view line = Current();
  const std::string_view word = FirstWord(line);
  if (word != "FUNCTION_BLOCK" && word != "PROGRAM")
    Fail("FUNCTION_BLOCK or PROGRAM expected", line.find_first_not_of(kBlanks));
  size_t pos = line.find(word) + word.size();
  const std::string_view name = Trim(line.substr(pos));
  if (name.empty()) Fail("the block's name or number expected", line.size());
  // Digits alone make a number: "12" goes to SetBlockNumber, "FB12" to SetBlockName. A name is the
  // whole rest of the line, blanks inside it included.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    Call1(&ITqAsciiInput::SetBlockNumber, name);
  else
    Call1(&ITqAsciiInput::SetBlockName, name);
  ++index_;
}

// "(*$_COM" text "*)": the text after the pragma word, over several lines.
std::string SourceReader::Comment(std::string_view line) {
  // The argument must be a view of the current line, because the column of an error below comes
  // from the distance to Current().
  const size_t open = line.find("(*$_COM");
  std::string text;
  std::string_view rest = line.substr(open + 7);
  for (;;) {
    const size_t close = rest.find("*)");
    if (close != std::string_view::npos) {
      text += rest.substr(0, close);
      if (!IsBlank(rest.substr(close + 2)))
        Fail("nothing may follow the comment", static_cast<size_t>(rest.data() - Current().data()) + close + 2);
      // Moves past the comment before returning, so callers must not advance again.
      ++index_;
      return UnescapeSourceComment(text);
    }
    text += rest;
    ++index_;
    if (AtEnd()) {
      // Steps back to the last line so that Fail has a line to work with.
      --index_;
      Fail("the comment is not closed by *)");
    }
    text += '\n';
    rest = Current();
  }
}

void SourceReader::BlockComment(std::string_view line) {
  const std::string text = Comment(line);
  Call1(&ITqAsciiInput::SetBlockComment, text);
}

// "{ Z9_linklist := A; B;  }", up to the closing brace.
void SourceReader::LinkList(std::string_view first) {
  // The list is joined into one string with blanks for line ends, so an entry may stand on any
  // line.
  std::string text(first.substr(first.find('{') + 1));
  bool closed = text.find('}') != std::string::npos;
  while (!closed) {
    ++index_;
    if (AtEnd()) {
      --index_;
      Fail("the list of linked programs is not closed by }");
    }
    text += ' ';
    text += Current();
    // Looks at the new line alone; the text gathered so far is known to hold no brace.
    closed = Current().find('}') != std::string_view::npos;
  }
  const size_t close = text.find('}');
  if (!IsBlank(std::string_view(text).substr(close + 1))) Fail("nothing may follow }");
  const std::string_view inside = std::string_view(text).substr(0, close);
  const size_t assign = inside.find(":=");
  if (assign == std::string_view::npos || Trim(inside.substr(0, assign)) != "Z9_linklist")
    Fail("Z9_linklist := expected");
  Call1(&ITqAsciiInput::AddLinkListText, "Z9_linklist");
  std::string_view items = inside.substr(assign + 2);
  // "A; B;" is sent as "A;" and "B;". Empty entries are left out, and a last entry without a
  // semicolon gets one.
  while (!items.empty()) {
    const size_t semi = items.find(';');
    const std::string_view item = Trim(items.substr(0, semi));
    if (!item.empty()) Call1(&ITqAsciiInput::AddLinkListText, std::string(item) + ";");
    if (semi == std::string_view::npos) break;
    items = items.substr(semi + 1);
  }
  Call0(&ITqAsciiInput::EndLinkList);
  ++index_;
}

void SourceReader::Settings(bool pragma) {
  const std::string_view close = pragma ? "*)" : "END_CMPSET";
  Call0(&ITqAsciiInput::BeginSettings);
  ++index_;
  // The loop step advances the cursor, which is why the continue statements below need no step of
  // their own.
  for (;; ++index_) {
    if (!NextNonBlank()) Fail(std::string(close) + " expected");
    const std::string_view t = Trim(Current());
    if (t == close) break;
    if (IsBlockKeyword(FirstWord(t))) Fail(std::string(close) + " expected", Current().find_first_not_of(kBlanks));
    const size_t colon = t.find(':');
    // Without a colon the whole trimmed line is reported as the option. The callback decides
    // whether to go on, as any result but S_OK stops the run.
    if (colon == std::string_view::npos) {
      Call1(&ITqAsciiInput::UnknownOption, t);
      continue;
    }
    const std::string_view key = Trim(t.substr(0, colon));
    // Cut at the first colon, so a value may contain further colons.
    const std::string_view value = Trim(t.substr(colon + 1));
    using Setter = HRESULT (ITqAsciiInput::*)(BSTR);
    // Maps keys whose value goes to the callback unchanged; keys are compared with case.
    // RuntimeBlock is handled apart because its value is shortened first.
    static constexpr struct {
      std::string_view key;
      Setter setter;
    } kKeys[] = {
        {"Z9Takro-Version", &ITqAsciiInput::SetSettingsVersion},
        {"WarningLevel", &ITqAsciiInput::SetWarningLevel},
        {"FBInterface", &ITqAsciiInput::SetFBInterface},
        {"SSBLevel", &ITqAsciiInput::SetDataLayout},
        {"ASMsgLevel", &ITqAsciiInput::SetAckMode},
        {"TargetMachine", &ITqAsciiInput::SetTargetMachine},
        {"CritAvail", &ITqAsciiInput::SetCritAvail},
        {"SSkipOn", &ITqAsciiInput::SetSSkipOn},
        {"AckReq", &ITqAsciiInput::SetAckReq},
        {"SyncAvail", &ITqAsciiInput::SetSyncAvail},
        {"PermILMan", &ITqAsciiInput::SetPermILMan},
        {"SWMLocked", &ITqAsciiInput::SetSWMLocked},
        {"InitVarStat", &ITqAsciiInput::SetInitVarStat},
        {"SaveSwitching", &ITqAsciiInput::SetSaveSwitching},
    };
    if (key == "RuntimeBlock") {
      // "FC " and the number, which a plain target machine leaves out.
      std::string_view number = value;
      // "FC 70" is passed on as "70"; a value without the prefix goes through as it is.
      if (StartsWith(number, "FC")) number = Trim(number.substr(2));
      Call1(&ITqAsciiInput::SetTargetNumber, number);
      continue;
    }
    const auto* entry = std::find_if(std::begin(kKeys), std::end(kKeys), [&](const auto& k) { return k.key == key; });
    // Reports just the key, not its value.
    if (entry == std::end(kKeys))
      Call1(&ITqAsciiInput::UnknownOption, key);
    else
      Call1(entry->setter, value);
  }
  Call0(&ITqAsciiInput::EndSettings);
  ++index_;
}

void SourceReader::Language() {
  Call0(&ITqAsciiInput::BeginCondLanguage);
  ++index_;
  for (;; ++index_) {
    if (!NextNonBlank()) Fail("*) expected");
    const std::string_view t = Trim(Current());
    if (t == "*)") break;
    if (IsBlockKeyword(FirstWord(t))) Fail("*) expected", Current().find_first_not_of(kBlanks));
    const size_t colon = t.find(':');
    // Without a colon the key is the whole line, so a bare ProgLang is reported as unknown as
    // well.
    const std::string_view key = Trim(t.substr(0, colon));
    if (colon != std::string_view::npos && key == "ProgLang")
      Call1(&ITqAsciiInput::SetCondLanguage, Trim(t.substr(colon + 1)));
    else
      Call1(&ITqAsciiInput::UnknownLanguage, key);
  }
  Call0(&ITqAsciiInput::EndCondLanguage);
  ++index_;
}

// The declaration text of a user-defined interface: every line up to the
// next construct of the block level, without the empty line that ends it.
void SourceReader::Interface() {
  interfaceSeen_ = true;
  const size_t first = index_;
  size_t end = index_;
  while (end < lines_.size() && !IsBlockKeyword(FirstWord(lines_[end]))) ++end;
  size_t last = end;  // one past the last line of the text
  // Drops one line at most, and only a truly empty one; a line of blanks stays part of the text.
  if (last > first && IsBlank(lines_[last - 1]) && lines_[last - 1].empty()) --last;
  Call1(&ITqAsciiInput::BeginUserInterface, "");
  // Every line but the last goes out with a line feed, and the last goes to EndUserInterface
  // without one. For VAR, x, END_VAR and an empty line, VAR and x are appended and END_VAR ends
  // the interface.
  for (size_t i = first; i + 1 < last; ++i) {
    // Keeps position and progress in step with the text being sent.
    index_ = i;
    Call1(&ITqAsciiInput::AppendUserText, lines_[i] + "\n");
  }
  index_ = last > first ? last - 1 : first;
  Call1(&ITqAsciiInput::EndUserInterface, last > first ? lines_[last - 1] : std::string());
  index_ = end;
}

// ---- permanent operations ---------------------------------------------------------

void SourceReader::Permanent(bool atBegin) {
  ++index_;
  for (;;) {
    if (!NextNonBlank()) Fail("END_PERM_CONDITION expected");
    const std::string_view line = Current();
    const std::string_view t = Trim(line);
    if (t == "END_PERM_CONDITION") {
      // Closes the section also after a call (no condition is pending).
      CallFlag(&ITqAsciiInput::EndPermCondition, atBegin);
      ++index_;
      return;
    }
    if (IsBlockKeyword(FirstWord(t))) Fail("END_PERM_CONDITION expected", line.find_first_not_of(kBlanks));
    // NextNonBlank has ruled out an empty line, so front() has a character to read. Call moves the
    // cursor itself.
    if (t.front() == '(') {
      Call(line, true, atBegin);
      continue;
    }
    // A condition: its head up to the last ":=", then the expression.
    const std::string_view text = WithoutLineEnd(line);
    // "Q1 := M2 ;" gives the operand "Q1 := ", with its blank at the end, and the expression M2.
    const size_t assign = text.rfind(":=");
    if (assign == std::string_view::npos) Fail(":= expected in the permanent condition", line.size());
    Call0(&ITqAsciiInput::BeginPermCondition);
    Call1(&ITqAsciiInput::SetPermConditionOperand, std::string(text.substr(0, assign + 2)) + " ");
    Condition(text.substr(assign + 2), false);
    CallFlag(&ITqAsciiInput::EndPermCondition, atBegin);
    ++index_;
  }
}

// The expression of a condition line as words; #"..."# words are quoted.
void SourceReader::Condition(std::string_view expression, bool) {
  size_t pos = 0;
  for (;;) {
    // No stop characters are given, so a parenthesis without a blank beside it stays part of the
    // word: "(a" is one word. An empty expression makes no call.
    SourceWord w = ScanSourceWord(expression, pos, "");
    if (!w.found) break;
    CallText(w.text, w.quoted);
  }
}

std::string SourceReader::JoinCall(std::string_view first) {
  // Parentheses outside quoted texts must balance; continuation lines
  // follow until they do. Each line is looked at once.
  struct Scan {
    int depth = 0;
    // The state outlives a single Add, so a quoted text that runs over a line end is still quoted
    // on the next line.
    enum { kPlain, kQuote, kHash, kSign } in = kPlain;
    // Each kind of quoting ends only at its own mark, and parentheses inside it are not counted.
    // Marks of two characters advance i once more so that their second half is not read as a mark
    // of its own.
    void Add(std::string_view s) {
      for (size_t i = 0; i < s.size(); ++i) {
        switch (in) {
          case kQuote:
            if (s[i] == '"') in = kPlain;
            continue;
          case kHash:
            if (s.substr(i, 2) == "\"#") in = kPlain, ++i;
            continue;
          case kSign:
            if (s.substr(i, kSection.size()) == kSection) in = kPlain, i += kSection.size() - 1;
            continue;
          case kPlain:
            break;
        }
        if (s.substr(i, 2) == "#\"") {
          in = kHash;
          ++i;
        } else if (s.substr(i, kSection.size()) == kSection) {
          in = kSign;
          i += kSection.size() - 1;
        } else if (s[i] == '"') {
          in = kQuote;
        } else if (s[i] == '(') {
          ++depth;
        } else if (s[i] == ')') {
          --depth;
        }
      }
    }
  } scan;
  std::string text(first);
  scan.Add(first);
  // A surplus ")" makes the depth negative and ends the loop as well.
  while (scan.depth > 0) {
    // The start of another construct, or the end of the step or section, shows that the
    // parenthesis is missing. The look at the next line comes before the cursor moves, so the
    // error stays with the call.
    if (index_ + 1 >= lines_.size() || IsBlockKeyword(FirstWord(lines_[index_ + 1])) ||
        Trim(lines_[index_ + 1]) == "END_PERM_CONDITION" || Trim(lines_[index_ + 1]) == "END_STEP")
      Fail(") expected", Current().size());
    ++index_;
    text += '\n';
    text += Current();
    scan.Add(Current());
  }
  return text;
}

// "(callee) (CALL   name := value ...)": a call of a step or of a
// permanent section.
void SourceReader::Call(std::string_view first, bool permanent, bool atBegin) {
  // The view below points into this string, so it must live to the end of the method. The cursor
  // now stands on the call's last line.
  const std::string whole = JoinCall(first);
  const std::string_view line = WithoutLineEnd(whole);
  size_t pos = 0;
  auto expect = [&](char c, const char* what) {
    SkipBlanks(line, pos);
    if (pos >= line.size() || line[pos] != c) Fail(what, static_cast<size_t>(line.data() - Current().data()) + pos);
    ++pos;
  };
  expect('(', "( expected");
  const SourceWord callee = ScanSourceWord(line, pos, ")");
  expect(')', ") expected after the called block");
  expect('(', "( expected before the call operator");
  const SourceWord op = ScanSourceWord(line, pos, ")");
  if (!op.found) Fail("the call operator expected");
  // Parameters are collected first and sent after the closing parenthesis has been checked, so a
  // malformed call causes no callback at all.
  std::vector<std::pair<SourceWord, SourceWord>> params;
  for (;;) {
    SkipBlanks(line, pos);
    if (pos < line.size() && line[pos] == ')') break;
    // The colon ends the name, so "x:=1" needs no blanks. The value stops at a blank or ")" only
    // and may contain colons.
    const SourceWord name = ScanSourceWord(line, pos, ":)");
    if (!name.found) Fail(") expected");
    SkipBlanks(line, pos);
    if (line.substr(pos, 2) != ":=") Fail(":= expected after the parameter " + name.text);
    pos += 2;
    const SourceWord value = ScanSourceWord(line, pos, ")");
    if (!value.found) Fail("the value of the parameter " + name.text + " expected");
    params.emplace_back(name, value);
  }
  ++pos;
  if (!IsBlank(line.substr(pos))) Fail("nothing may follow the call");

  Call0(permanent ? &ITqAsciiInput::BeginPermCall : &ITqAsciiInput::BeginSimpleAction);
  // The operator goes out before the callee, the reverse of the source. "(FB1) (CALL x := 1)"
  // sends CALL, FB1, x and 1, alternating AddToken and AddTokenLast; empty first parentheses send
  // "#3#" for the callee.
  Call1(&ITqAsciiInput::AddToken, op.text);
  Call1(&ITqAsciiInput::AddTokenLast, callee.found ? callee.text : "#3#");
  for (const auto& [name, value] : params) {
    Call1(&ITqAsciiInput::AddToken, name.text);
    Call1(&ITqAsciiInput::AddTokenLast, value.text);
  }
  if (permanent) {
    CallFlag(&ITqAsciiInput::EndPermCall, atBegin);
  } else {
    Call0(&ITqAsciiInput::EndCallAction);
    Call0(&ITqAsciiInput::EndAction);
  }
  ++index_;
}

// ---- steps and transitions ----------------------------------------------------------

// The number comes first: a name is checked together with its number.
void SourceReader::NodeHead(std::string_view rest, bool step) {
  // Expects an optional delete mark, an optional name, the number and, for a step, a colon. The
  // callbacks wait until all of it has been checked.
  size_t pos = 0;
  SkipBlanks(rest, pos);
  bool deleted = false;
  if (rest.substr(pos, 12) == "(*$_DELETE*)") {
    deleted = true;
    pos += 12;
    SkipBlanks(rest, pos);
  }
  SourceWord name;
  if (rest.substr(pos, 7) != "(*$_NUM") {
    // No stop characters apply here, so a blank must separate the name from the number's mark;
    // otherwise the mark becomes part of the name and the check below fails.
    name = ScanSourceWord(rest, pos, "");
    SkipBlanks(rest, pos);
  }
  const size_t offset = static_cast<size_t>(rest.data() - Current().data());
  if (rest.substr(pos, 7) != "(*$_NUM") Fail("(*$_NUM expected", offset + pos);
  const size_t close = rest.find("*)", pos);
  if (close == std::string_view::npos) Fail("*) expected after the number", offset + rest.size());
  // The number is passed on with its marks: "S1 (*$_NUM 3*) :" sends "(*$_NUM 3*)" and then S1.
  const std::string_view number = rest.substr(pos, close + 2 - pos);
  pos = close + 2;
  SkipBlanks(rest, pos);
  if (step) {
    if (pos >= rest.size() || rest[pos] != ':') Fail(": expected after the step's number", offset + pos);
    ++pos;
  }
  if (!IsBlank(rest.substr(pos))) Fail("nothing may follow the number", offset + pos);
  if (deleted) Call0(step ? &ITqAsciiInput::SetDeleted : &ITqAsciiInput::SetTransitionDeleted);
  Call1(step ? &ITqAsciiInput::SetStepNumber : &ITqAsciiInput::SetTransitionNumber, number);
  if (name.found) Call1(step ? &ITqAsciiInput::SetStepName : &ITqAsciiInput::SetTransitionName, name.text);
}

void SourceReader::Step(std::string_view line, bool initial) {
  CallFlag(&ITqAsciiInput::BeginStep, initial);
  const std::string_view word = initial ? "INITIAL_STEP" : "STEP";
  NodeHead(line.substr(line.find(word) + word.size()), true);
  ++index_;
  for (;;) {
    if (!NextNonBlank()) Fail("END_STEP expected");
    const std::string_view current = Current();
    const std::string_view t = Trim(current);
    const std::string_view first = FirstWord(current);
    if (t == "END_STEP") {
      Call0(&ITqAsciiInput::EndStep);
      ++index_;
      return;
    }
    if (IsBlockKeyword(first)) Fail("END_STEP expected", current.find_first_not_of(kBlanks));
    // Must be tested before the call branch further down, since this mark begins with "(" too.
    if (StartsWith(t, "(*$_COM")) {
      const std::string text = Comment(current);
      Call1(&ITqAsciiInput::SetStepComment, text);
    } else if (t == "SUPERVISION" || t == "INTERLOCK") {
      const bool supervision = t == "SUPERVISION";
      const std::string end = supervision ? "END_SUPERVISION" : "END_INTERLOCK";
      Call0(supervision ? &ITqAsciiInput::BeginSupervision : &ITqAsciiInput::BeginInterlock);
      ++index_;
      for (;;) {
        if (!NextNonBlank()) Fail(end + " expected");
        const std::string_view c = Trim(Current());
        if (c == end) break;
        // END_STEP is not a block keyword for IsBlockKeyword, so it needs its own test to catch a
        // missing end line.
        if (IsBlockKeyword(FirstWord(c)) || c == "END_STEP")
          Fail(end + " expected", Current().find_first_not_of(kBlanks));
        std::string_view expression = WithoutLineEnd(c);
        // Both "CONDITION := a" and ":= a" are accepted.
        if (StartsWith(expression, "CONDITION")) expression = Trim(expression.substr(9));
        if (!StartsWith(expression, ":=")) Fail(":= expected", Current().find_first_not_of(kBlanks));
        // Several lines add their words to the same section, with no call between them to mark the
        // line change.
        Condition(expression.substr(2), false);
        ++index_;
      }
      Call0(supervision ? &ITqAsciiInput::EndSupervision : &ITqAsciiInput::EndInterlock);
      ++index_;
    } else if (t.front() == '(') {
      Call(current, false, false);
    } else {
      Action(current);
    }
  }
}

// "operand   (operator[   second operand])".
void SourceReader::Action(std::string_view text) {
  const std::string_view line = WithoutLineEnd(text);
  const size_t offset = static_cast<size_t>(line.data() - Current().data());
  size_t pos = 0;
  // The stop character allows "Q1(S)" without a blank. An operand with a blank has to be quoted:
  // "M 1.0" in quotes arrives as M 1.0, whereas without them the word would end after M.
  const SourceWord first = ScanSourceWord(line, pos, "(");
  if (!first.found) Fail("the action's operand expected", offset);
  SkipBlanks(line, pos);
  if (pos >= line.size() || line[pos] != '(') Fail("( expected before the action's operator", offset + pos);
  ++pos;
  const SourceWord op = ScanSourceWord(line, pos, ")");
  if (!op.found) Fail("the action's operator expected", offset + pos);
  SkipBlanks(line, pos);
  SourceWord second;
  // The second operand is optional: "Q1 (L T#5S)" sends Q1, L and T#5S, while "Q1 (S)" leaves
  // SetActionOperand2 out.
  if (pos < line.size() && line[pos] != ')') {
    second = ScanSourceWord(line, pos, ")");
    SkipBlanks(line, pos);
  }
  if (pos >= line.size() || line[pos] != ')') Fail(") expected after the action", offset + pos);
  ++pos;
  if (!IsBlank(line.substr(pos))) Fail("nothing may follow the action", offset + pos);
  // From here on the line is known to be well formed, so a syntax error cannot leave a half-sent
  // action behind.
  Call1(&ITqAsciiInput::BeginAction, first.text);
  Call1(&ITqAsciiInput::SetActionText, op.text);
  if (second.found) Call1(&ITqAsciiInput::SetActionOperand2, second.text);
  Call0(&ITqAsciiInput::EndAction);
  ++index_;
}

void SourceReader::FromToList(std::string_view rest, bool targets) {
  const size_t offset = static_cast<size_t>(rest.data() - Current().data());
  std::string_view t = Trim(rest);
  // Comes before the list branch, which would take its "(" for the start of a list.
  if (targets && StartsWith(t, "(*$_END*)")) {
    if (!IsBlank(t.substr(9))) Fail("nothing may follow (*$_END*)", offset + rest.size());
    Call1(&ITqAsciiInput::AddFromToItem, "$_END");
    return;
  }
  if (StartsWith(t, "(")) {
    const size_t close = t.find(')');
    if (close == std::string_view::npos) Fail(") expected", offset + rest.size());
    std::string_view after = Trim(t.substr(close + 1));
    // A colon may follow a target list; after a FROM list it is an error.
    if (targets && StartsWith(after, ":")) after = Trim(after.substr(1));
    if (!after.empty()) Fail("nothing may follow the list", offset + rest.size() - after.size());
    std::string_view items = t.substr(1, close - 1);
    for (;;) {
      const size_t comma = items.find(',');
      const std::string_view item = Trim(items.substr(0, comma));
      // An empty entry is tolerated only in the last place: "()" sends nothing and "(S1, )" sends
      // S1, but "(S1,,S2)" fails at its second entry, after S1 has been sent.
      if (item.empty() && !(comma == std::string_view::npos && Trim(items).empty()))
        Fail("a step's name expected in the list", offset);
      if (!item.empty()) Call1(&ITqAsciiInput::AddFromToItem, item);
      if (comma == std::string_view::npos) break;
      items = items.substr(comma + 1);
    }
    return;
  }
  if (targets) {
    const size_t jump = t.find("(*$_JUMP*)");
    if (jump != std::string_view::npos) {
      if (!IsBlank(t.substr(jump + 10))) Fail("nothing may follow (*$_JUMP*)", offset + rest.size());
      // A jump becomes two items: "S5 (*$_JUMP*)" sends S5 and then "$_JUMP".
      Call1(&ITqAsciiInput::AddFromToItem, Trim(t.substr(0, jump)));
      Call1(&ITqAsciiInput::AddFromToItem, "$_JUMP");
      return;
    }
  }
  // Without parentheses the whole rest of the line is one item; an empty rest sends none.
  if (!t.empty()) Call1(&ITqAsciiInput::AddFromToItem, t);
}

void SourceReader::Transition(std::string_view line) {
  Call0(&ITqAsciiInput::BeginTransition);
  NodeHead(line.substr(line.find("TRANSITION") + 10), false);
  ++index_;
  // The flags enforce the order FROM, TO, CONDITION. A repeated FROM or TO matches no branch and
  // fails below, whereas conditions may be absent or repeated.
  bool from = false, to = false;
  for (;;) {
    if (!NextNonBlank()) Fail("END_TRANSITION expected");
    const std::string_view current = Current();
    const std::string_view t = Trim(current);
    const std::string_view first = FirstWord(current);
    if (t == "END_TRANSITION") {
      // Checked here because a transition may end without any further line that would reveal the
      // gap.
      if (!from) Fail("FROM expected before END_TRANSITION", current.find_first_not_of(kBlanks));
      if (!to) Fail("TO expected before END_TRANSITION", current.find_first_not_of(kBlanks));
      Call0(&ITqAsciiInput::EndTransition);
      ++index_;
      return;
    }
    if (IsBlockKeyword(first)) Fail("END_TRANSITION expected", current.find_first_not_of(kBlanks));
    if (first == "FROM" && !from) {
      from = true;
      Call0(&ITqAsciiInput::BeginFrom);
      FromToList(current.substr(current.find("FROM") + 4), false);
      Call0(&ITqAsciiInput::EndFrom);
    } else if (first == "TO" && from && !to) {
      to = true;
      Call0(&ITqAsciiInput::BeginTo);
      // The target of a block of format version 2's chain end is a blank.
      FromToList(current.substr(current.find("TO") + 2), true);
      Call0(&ITqAsciiInput::EndTo);
    } else if (to && (StartsWith(t, "CONDITION") || StartsWith(t, ":="))) {
      std::string_view expression = WithoutLineEnd(t);
      if (StartsWith(expression, "CONDITION")) expression = Trim(expression.substr(9));
      if (!StartsWith(expression, ":=")) Fail(":= expected", current.find_first_not_of(kBlanks));
      // Each condition line gets its own begin and end call, unlike the lines of a supervision or
      // interlock.
      Call0(&ITqAsciiInput::BeginCondition);
      Condition(expression.substr(2), true);
      Call0(&ITqAsciiInput::EndCondition);
    } else {
      Fail(!from ? "FROM expected" : !to ? "TO expected" : "CONDITION or END_TRANSITION expected",
           current.find_first_not_of(kBlanks));
    }
    // One step serves all branches, since neither FromToList nor Condition moves the cursor.
    ++index_;
  }
}

}  // namespace tk::srcparse
