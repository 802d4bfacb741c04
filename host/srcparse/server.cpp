// The server library: the parser class and the entry points.
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "host/srcparse/cond_reader.h"
#include "host/srcparse/source_reader.h"

namespace {

// The file cannot be found or read.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80030002);
constexpr HRESULT kReadFault = static_cast<HRESULT>(0x8003001E);

// Joins the two readers behind one interface. Position and progress come from reader_, so they can
// be asked for from within a callback of Parse.
class SourceParser : public tk::com::ComObject<ITqSourceParser> {
 public:
  HRESULT Parse(BSTR fileName, ITqAsciiInput* callback, BSTR* errorText, LONG* line) override {
    return tk::com::CallGuarded(CLSID_TqSourceParser, ITqSourceParser::iid, [&]() -> HRESULT {
      if (errorText) *errorText = nullptr;
      if (line) *line = 0;
      // The outputs are cleared before this check, so they are defined even when the callback is
      // null.
      if (!callback || !errorText || !line) return E_POINTER;
      if (busy_) return E_UNEXPECTED;  // a callback asked for a second parse
      const std::string path = tk::com::BstrToUtf8(fileName);
      std::string bytes;
      const HRESULT read = ReadSource(path, bytes);
      if (read != S_OK) {
        *errorText = tk::com::Utf8ToBstr("the source file " + path + " cannot be read");
        return read;
      }
      busy_ = true;
      // Run takes the file's raw bytes and converts them to UTF-8 itself, line by line.
      const HRESULT hr = reader_.Run(bytes, callback);
      busy_ = false;
      *line = reader_.ErrorLine();
      // The text is empty when a callback stopped the run; errorText then stays null and the line
      // alone tells the place.
      if (!reader_.ErrorText().empty()) *errorText = tk::com::Utf8ToBstr(reader_.ErrorText());
      return hr;
    });
  }

  HRESULT GetProgress(LONG* percent) override {
    if (!percent) return E_POINTER;
    *percent = reader_.Progress();
    return S_OK;
  }

  HRESULT ParseCondition(BSTR text, ITqKopInput* callback, LONG* value) override {
    return tk::com::CallGuarded(CLSID_TqSourceParser, ITqSourceParser::iid, [&]() -> HRESULT {
      // This method does not look at busy_, because ReadCondition works on locals and leaves
      // reader_ alone. The error text is dropped; the caller sees S_FALSE.
      if (!callback || !value) return E_POINTER;
      std::string error;
      return tk::srcparse::ReadCondition(tk::com::BstrToUtf8(text), callback, value, &error);
    });
  }

  HRESULT GetPosition(LONG* column, LONG* line) override {
    if (!column || !line) return E_POINTER;
    *column = reader_.Column();
    *line = reader_.Line();
    return S_OK;
  }

 private:
  // The file's bytes; a file above the reader's limit is not read at all.
  static HRESULT ReadSource(const std::string& path, std::string& bytes) {
    struct stat st{};
    // Directories and devices are answered like a missing file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kFileNotFound;
    if (static_cast<unsigned long long>(st.st_size) > tk::srcparse::kMaxSourceBytes) {
      // One byte above the limit is just enough for Run's size check, without loading the large
      // file.
      bytes.assign(tk::srcparse::kMaxSourceBytes + 1, ' ');  // the reader refuses it with its message
      return S_OK;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return kFileNotFound;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? kReadFault : S_OK;
  }

  // Lives as long as the object, so the position can still be asked for after Parse returns.
  tk::srcparse::SourceReader reader_;
  bool busy_ = false;
};

const tk::com::ServerClass kClasses[] = {
    {CLSID_TqSourceParser, kTqSourceParserProgId, kTqSourceParserIndependentProgId, "Block source parser",
     &tk::com::CreateComObjectFor<SourceParser>},
};

}  // namespace

TK_COM_SERVER_ENTRY_POINTS(kClasses)
