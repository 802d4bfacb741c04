// Benchmarks of the platform layers: code-page conversion of block texts,
// registry reads and writes of settings and deep key paths, and loading
// condition-sized XML.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/registry/store.h"
#include "platform/xml/document.h"
#include "platform/xml/node.h"

namespace {

// Builds 250 CRLF lines with umlauts and ß, characters that take two bytes in UTF-8 and one in
// code page 1252, so the conversion has to shrink the text and cannot simply copy it.
std::string SampleText() {
  std::string text;
  for (int i = 0; i < 250; ++i)
    text += "S" + std::to_string(i) + ": Förderband Überlast prüfen, Drehzahl größer 1500\r\n";
  return text;
}

void BM_Utf8ToCp1252(benchmark::State& state) {
  const std::string text = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(tk::Utf8ToCp1252(text));
  // The size is that of the UTF-8 input, so the reported rate is input bytes per second, not bytes
  // of the shorter result.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToCp1252);

void BM_AnsiUpper(benchmark::State& state) {
  const std::string text = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(tk::AnsiUpper(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnsiUpper);

// A registry store in a new temporary folder with one settings key open for the object's lifetime,
// so that runs share no data. The destructor undoes the constructor's steps in reverse.
struct TempStore {
  std::filesystem::path dir;
  std::unique_ptr<tk::registry::Store> store;
  HKEY key = nullptr;
  TempStore() {
    // mkdtemp writes the folder's final name over the X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tkbench-XXXXXX";
    dir = mkdtemp(pattern);
    store = tk::registry::Store::Open((dir / "registry.db").string());
    store->CreateKeyEx(HKEY_CURRENT_USER, "Software\\Bench\\Settings\\Misc", 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
  }
  ~TempStore() {
    // The key belongs to the store and the database file lies in the folder, so the key is closed
    // first, then the store, and the folder goes last.
    store->CloseKey(key);
    store.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_RegistrySetValue(benchmark::State& state) {
  TempStore s;
  DWORD v = 0;
  for (auto _ : state) {
    // Counting up makes each write differ from the value stored before it; the unchanged case is
    // measured only by the batch benchmark.
    ++v;
    s.store->SetValueEx(s.key, "GridWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  }
}
BENCHMARK(BM_RegistrySetValue);

void BM_RegistryQueryValue(benchmark::State& state) {
  TempStore s;
  DWORD v = 42;
  s.store->SetValueEx(s.key, "GridWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  for (auto _ : state) {
    // The size is handed over by pointer together with the buffer, so it is set to the buffer's
    // four bytes again in each round.
    DWORD out = 0, size = 4, type = 0;
    s.store->QueryValueEx(s.key, "GridWidth", nullptr, &type, reinterpret_cast<BYTE*>(&out), &size);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_RegistryQueryValue);

// A settings save: 111 values over five section keys in one batch, each key
// opened once, as the editor's settings write them (the values are there
// already from the save before). `changed`: every value differs from the
// one before; else the same settings are saved again.
void RegistryBatchSave(benchmark::State& state, bool changed) {
  TempStore s;
  static const char* const kSections[] = {"Misc", "Editor", "Printer", "Compiler", "Colors"};
  std::vector<std::string> names;
  for (int i = 0; i < 111; ++i) names.push_back("Setting_" + std::to_string(i));
  DWORD v = 0;
  for (auto _ : state) {
    // One step of the counter changes all 111 values at once, as both the numbers and the texts
    // are made from it. Without it v stays 0, and rounds after the first save what is already
    // there.
    if (changed) ++v;
    // The batch encloses the opening of the keys, the writes and the closing, so the time covers a
    // whole save up to its commit.
    s.store->BeginBatch();
    HKEY keys[std::size(kSections)] = {};
    for (std::size_t k = 0; k < std::size(kSections); ++k) {
      const std::string path = std::string("Software\\Bench\\Settings\\") + kSections[k];
      s.store->CreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &keys[k],
                           nullptr);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The values go round the five sections in turn: index 7 lands in section 2, and the first
      // section gets 23 values, the others 22.
      HKEY key = keys[i % std::size(kSections)];
      // Indexes 0, 8, 16 up to 104 are texts, which makes 14 texts and 97 numbers.
      if (i % 8 == 0) {
        const std::string text = "Courier New " + std::to_string(v);
        // The length of a REG_SZ value counts the closing null character, hence the one added to
        // the text's size.
        s.store->SetValueEx(key, names[i].c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
      } else {
        s.store->SetValueEx(key, names[i].c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
      }
    }
    for (HKEY key : keys) s.store->CloseKey(key);
    if (s.store->EndBatch(true) != ERROR_SUCCESS) state.SkipWithError("cannot commit the batch");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
}
void BM_RegistryBatchSave(benchmark::State& state) { RegistryBatchSave(state, true); }
BENCHMARK(BM_RegistryBatchSave)->Unit(benchmark::kMicrosecond);
void BM_RegistryBatchSaveUnchanged(benchmark::State& state) { RegistryBatchSave(state, false); }
BENCHMARK(BM_RegistryBatchSaveUnchanged)->Unit(benchmark::kMicrosecond);

// A path of 500 new keys made in one call, each time below a new key.
void BM_RegistryCreateDeepPath(benchmark::State& state) {
  TempStore s;
  std::string levels;
  for (int i = 0; i < 500; ++i) levels += "\\Level";
  int n = 0;
  for (auto _ : state) {
    HKEY key = nullptr;
    // The running number gives each round a top key of its own, Deep0, then Deep1, so that the
    // levels below it are created and not merely opened.
    const std::string path = "Deep" + std::to_string(n++) + levels;
    if (s.store->CreateKeyEx(s.key, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      state.SkipWithError("cannot create the path");
    s.store->CloseKey(key);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_RegistryCreateDeepPath)->Unit(benchmark::kMillisecond);

// A condition network of 250 contacts in XML.
std::string SampleConditionXml() {
  std::string xml = "<?xml version=\"1.0\"?><CONDITION LANGUAGE=\"KOP\"><NETWORK>";
  // Contacts are addressed by byte and bit, eight to a byte: contact 10 becomes E 1.2 and the last
  // one, 249, becomes E 31.1.
  for (int i = 0; i < 250; ++i)
    xml += "<CONTACT NEGATED=\"no\"><OPERAND>E " + std::to_string(i / 8) + "." +
           std::to_string(i % 8) + "</OPERAND></CONTACT>";
  xml += "</NETWORK></CONDITION>";
  return xml;
}

void BM_XmlLoadAndSelect(benchmark::State& state) {
  const std::string xml = SampleConditionXml();
  for (auto _ : state) {
    // The document is made inside the loop, so each round pays for parsing, searching and freeing
    // the tree.
    tk::xml::Document doc;
    doc.LoadXml(xml);
    // The contacts lie below NETWORK and not directly below the root, so the search has to go
    // through the descendants.
    benchmark::DoNotOptimize(doc.DocumentElement().SelectNodes(".//CONTACT"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_XmlLoadAndSelect);

}  // namespace
