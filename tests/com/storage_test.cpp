#include "platform/com/storage.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/com.h"

namespace {

using tk::com::ComPtr;

constexpr DWORD kExclusive = STGM_SHARE_EXCLUSIVE;
constexpr DWORD kNewStream = STGM_CREATE | STGM_READWRITE | kExclusive;

ComPtr<IStorage> NewStorage() {
  ComPtr<IStorage> storage;
  EXPECT_EQ(tk::com::CreateMemoryStorage(&storage), S_OK);
  return storage;
}

HRESULT WriteText(IStorage* storage, const char* name, const std::string& text) {
  ComPtr<IStream> stream;
  HRESULT hr = storage->CreateStream(name, kNewStream, &stream);
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = stream->Write(text.data(), static_cast<ULONG>(text.size()), &written);
  return SUCCEEDED(hr) && written != text.size() ? E_FAIL : hr;
}

std::string ReadText(IStorage* storage, const char* name) {
  ComPtr<IStream> stream;
  if (FAILED(storage->OpenStream(name, STGM_READ | kExclusive, &stream))) return "<missing>";
  std::string text;
  char chunk[3];
  ULONG read = 0;
  while (stream->Read(chunk, sizeof chunk, &read) == S_OK) text.append(chunk, read);
  return text.append(chunk, read);
}

TEST(MemoryStorage, KeepsStreamsAndStoragesAfterTheyAreReleased) {
  auto root = NewStorage();
  ASSERT_EQ(WriteText(root.Get(), "Contents", "abcdefg"), S_OK);
  {
    ComPtr<IStorage> inner;
    ASSERT_EQ(root->CreateStorage("Item 1", STGM_READWRITE | kExclusive, &inner), S_OK);
    ASSERT_EQ(WriteText(inner.Get(), "Contents", "inner"), S_OK);
    const CLSID clsid = tk::com::MakeGuid("{9E8BCD21-DA22-4948-97AD-8D5967A6691B}");
    ASSERT_EQ(inner->SetClass(clsid), S_OK);
  }
  EXPECT_EQ(ReadText(root.Get(), "Contents"), "abcdefg");
  EXPECT_EQ(ReadText(root.Get(), "CONTENTS"), "abcdefg");  // names ignore the case of letters

  ComPtr<IStorage> inner;
  ASSERT_EQ(root->OpenStorage("item 1", STGM_READ | kExclusive, &inner), S_OK);
  EXPECT_EQ(ReadText(inner.Get(), "Contents"), "inner");
  CLSID clsid{};
  ASSERT_EQ(inner->GetClass(&clsid), S_OK);
  EXPECT_EQ(clsid, tk::com::MakeGuid("{9E8BCD21-DA22-4948-97AD-8D5967A6691B}"));
  inner.Reset();

  // A write goes where the position is; a stream made again starts empty.
  {
    ComPtr<IStream> stream;
    ASSERT_EQ(root->OpenStream("Contents", STGM_READWRITE | kExclusive, &stream), S_OK);
    char two[2];
    ULONG n = 0;
    ASSERT_EQ(stream->Read(two, 2, &n), S_OK);
    ASSERT_EQ(stream->Write("XY", 2, &n), S_OK);
  }
  EXPECT_EQ(ReadText(root.Get(), "Contents"), "abXYefg");
  ASSERT_EQ(WriteText(root.Get(), "Contents", "z"), S_OK);
  EXPECT_EQ(ReadText(root.Get(), "Contents"), "z");

  ASSERT_EQ(root->DestroyElement("Item 1"), S_OK);
  EXPECT_EQ(root->OpenStorage("Item 1", STGM_READ | kExclusive, &inner), STG_E_FILENOTFOUND);
}

TEST(MemoryStorage, RefusesBadNamesModesAndAccess) {
  auto root = NewStorage();
  ASSERT_EQ(WriteText(root.Get(), "Contents", "x"), S_OK);
  ComPtr<IStorage> sub;
  ASSERT_EQ(root->CreateStorage("Sub", STGM_READWRITE | kExclusive, &sub), S_OK);
  sub.Reset();

  ComPtr<IStream> stream;
  struct Case {
    const char* name;
    DWORD mode;
    bool create;
    HRESULT expected;
  };
  const Case cases[] = {
      {"", kNewStream, true, STG_E_INVALIDNAME},
      {"a/b", kNewStream, true, STG_E_INVALIDNAME},
      {"a:b", kNewStream, true, STG_E_INVALIDNAME},
      {"12345678901234567890123456789012", kNewStream, true, STG_E_INVALIDNAME},  // 32 characters
      {"Contents", STGM_READWRITE | kExclusive, true, STG_E_FILEALREADYEXISTS},
      {"New", STGM_CREATE | STGM_READWRITE, true, STG_E_INVALIDFLAG},  // not exclusive
      {"New", 0x3 | kExclusive, true, STG_E_INVALIDFLAG},
      {"New", kNewStream | 0x100, true, STG_E_INVALIDFLAG},
      {"Contents", STGM_CREATE | STGM_READ | kExclusive, false, STG_E_INVALIDFLAG},
      {"Missing", STGM_READ | kExclusive, false, STG_E_FILENOTFOUND},
      {"Sub", STGM_READ | kExclusive, false, STG_E_FILENOTFOUND},  // a storage, not a stream
      {nullptr, STGM_READ | kExclusive, false, E_POINTER},
  };
  for (const Case& c : cases) {
    const HRESULT hr = c.create ? root->CreateStream(c.name, c.mode, &stream) : root->OpenStream(c.name, c.mode, &stream);
    EXPECT_EQ(hr, c.expected) << (c.name ? c.name : "null") << " " << c.mode;
    EXPECT_EQ(stream.Get(), nullptr);
  }
  // 31 characters, two of them of two bytes each, is a valid name.
  EXPECT_EQ(WriteText(root.Get(), "\xC3\xA4\xC3\xB6" "34567890123456789012345678901", ""), S_OK);

  // An open element is open once and neither replaced nor destroyed.
  ASSERT_EQ(root->OpenStream("Contents", STGM_READ | kExclusive, &stream), S_OK);
  ComPtr<IStream> again;
  EXPECT_EQ(root->OpenStream("Contents", STGM_READ | kExclusive, &again), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStream("Contents", kNewStream, &again), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement("Contents"), STG_E_ACCESSDENIED);
  ULONG n = 0;
  EXPECT_EQ(stream->Write("y", 1, &n), STG_E_ACCESSDENIED);  // opened for reading
  stream.Reset();
  ASSERT_EQ(root->OpenStream("Contents", STGM_WRITE | kExclusive, &stream), S_OK);
  char c = 0;
  EXPECT_EQ(stream->Read(&c, 1, &n), STG_E_ACCESSDENIED);  // opened for writing
  stream.Reset();

  // A storage opened for reading changes nothing below it.
  ASSERT_EQ(root->OpenStorage("Sub", STGM_READ | kExclusive, &sub), S_OK);
  EXPECT_EQ(sub->CreateStream("New", kNewStream, &stream), STG_E_ACCESSDENIED);
  EXPECT_EQ(sub->SetClass(CLSID_NULL), STG_E_ACCESSDENIED);
  ComPtr<IStorage> deeper;
  EXPECT_EQ(sub->CreateStorage("Deeper", STGM_READWRITE | kExclusive, &deeper), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement("Sub"), STG_E_ACCESSDENIED);
  EXPECT_EQ(ReadText(root.Get(), "Contents"), "x");
}

}  // namespace
