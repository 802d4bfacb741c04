// The control's state in a container's storage, as a container reaches it:
// the control made by its class id keeps its persisted properties in the
// storage it is given, and a control made from the class the storage names
// loads them back; what it refuses changes nothing.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/activation.h"
#include "platform/com/storage.h"
#include "tests/runtime_visu/visu_fixture.h"

namespace visu_storage_test {

using tk::com::ComPtr;

constexpr DWORD kExclusive = STGM_SHARE_EXCLUSIVE;

ComPtr<IPersistStorage> NewPersist(REFCLSID clsid) {
  ComPtr<IPersistStorage> persist;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IPersistStorage::iid, persist.PutVoid()), S_OK);
  return persist;
}

ComPtr<ITakroVisu> VisuOf(IPersistStorage* persist) {
  ComPtr<ITakroVisu> visu;
  EXPECT_EQ(persist->QueryInterface(ITakroVisu::iid, visu.PutVoid()), S_OK);
  return visu;
}

std::vector<BYTE> StreamBytes(IStorage* storage, const char* name) {
  ComPtr<IStream> stream;
  std::vector<BYTE> bytes;
  if (FAILED(storage->OpenStream(name, STGM_READ | kExclusive, &stream))) return bytes;
  BYTE chunk[64];
  ULONG read = 0;
  do {
    stream->Read(chunk, sizeof chunk, &read);
    bytes.insert(bytes.end(), chunk, chunk + read);
  } while (read == sizeof chunk);
  return bytes;
}

void PutBytes(IStorage* storage, const char* name, const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream;
  ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_WRITE | kExclusive, &stream), S_OK);
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
}

OLE_COLOR BackColor(ITakroVisu* visu) {
  OLE_COLOR c = 0;
  visu->get_BackColor(&c);
  return c;
}

class VisuStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(visu_test::RegisterVisuModule());
    ASSERT_EQ(tk::com::CreateMemoryStorage(&document), S_OK);
    ASSERT_EQ(document->CreateStorage("Visu 1", STGM_READWRITE | kExclusive, &item), S_OK);
  }
  ComPtr<IStorage> document, item;
};

// The container's round: InitNew, changes, Save, SaveCompleted, the class
// written beside the state; later a control of that class loads it.
TEST_F(VisuStorage, SavedStateLoadsIntoAControlOfTheStoredClass) {
  auto persist = NewPersist(CLSID_TakroVisu);
  ASSERT_TRUE(persist);
  ASSERT_EQ(persist->InitNew(item.Get()), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  auto visu = VisuOf(persist.Get());
  visu->put_BackColor(RGB(1, 2, 3));
  visu->put_ForeColor(RGB(4, 5, 6));
  visu->put_Font(visu_test::MakeVisuFont("DejaVu Sans", 12).Get());
  EXPECT_EQ(persist->IsDirty(), S_OK);

  CLSID clsid{};
  ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
  ASSERT_EQ(item->SetClass(clsid), S_OK);
  ASSERT_EQ(persist->Save(item.Get(), TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  EXPECT_EQ(persist->SaveCompleted(nullptr), S_OK);

  // The storage's stream holds what the stream persistence writes.
  ComPtr<IPersistStreamInit> streamPersist;
  ASSERT_EQ(persist->QueryInterface(IPersistStreamInit::iid, streamPersist.PutVoid()), S_OK);
  ASSERT_EQ(document->CreateStorage("Copy", STGM_READWRITE | kExclusive, &item), S_OK);
  {
    ComPtr<IStream> stream;
    ASSERT_EQ(item->CreateStream("Contents", STGM_CREATE | STGM_WRITE | kExclusive, &stream), S_OK);
    ASSERT_EQ(streamPersist->Save(stream.Get(), FALSE), S_OK);
  }
  item = nullptr;
  persist = nullptr;
  visu = nullptr;
  streamPersist = nullptr;

  ASSERT_EQ(document->OpenStorage("Visu 1", STGM_READ | kExclusive, &item), S_OK);
  ComPtr<IStorage> copy;
  ASSERT_EQ(document->OpenStorage("Copy", STGM_READ | kExclusive, &copy), S_OK);
  EXPECT_EQ(StreamBytes(item.Get(), "Contents"), StreamBytes(copy.Get(), "Contents"));
  ASSERT_EQ(item->GetClass(&clsid), S_OK);
  auto loaded = NewPersist(clsid);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->Load(item.Get()), S_OK);
  EXPECT_EQ(loaded->IsDirty(), S_FALSE);
  auto loadedVisu = VisuOf(loaded.Get());
  EXPECT_EQ(BackColor(loadedVisu.Get()), RGB(1, 2, 3));
  OLE_COLOR fore = 0;
  loadedVisu->get_ForeColor(&fore);
  EXPECT_EQ(fore, RGB(4, 5, 6));
  EXPECT_EQ(visu_test::VisuFontText(loadedVisu.Get()), "DejaVu Sans 12");

  // The container lets go of the storage and hands it back.
  EXPECT_EQ(loaded->HandsOffStorage(), S_OK);
  EXPECT_EQ(loaded->SaveCompleted(copy.Get()), S_OK);
}

TEST_F(VisuStorage, RefusedStorageChangesNeitherControlNorStorage) {
  auto persist = NewPersist(CLSID_TakroVisu);
  ASSERT_TRUE(persist);
  ASSERT_EQ(persist->InitNew(item.Get()), S_OK);
  auto visu = VisuOf(persist.Get());
  visu->put_BackColor(RGB(7, 8, 9));

  EXPECT_EQ(persist->InitNew(nullptr), E_POINTER);
  EXPECT_EQ(persist->Load(nullptr), E_POINTER);
  EXPECT_EQ(persist->Save(nullptr, FALSE), E_POINTER);

  // No state in the storage, or a damaged one: refused, the control as it was.
  EXPECT_EQ(persist->Load(item.Get()), STG_E_FILENOTFOUND);
  PutBytes(item.Get(), "Contents", {1, 2, 3});
  EXPECT_EQ(persist->Load(item.Get()), E_FAIL);
  EXPECT_EQ(BackColor(visu.Get()), RGB(7, 8, 9));
  EXPECT_EQ(persist->IsDirty(), S_OK);

  // A storage the control may not write keeps its state; the control stays changed.
  item = nullptr;
  ASSERT_EQ(document->OpenStorage("Visu 1", STGM_READ | kExclusive, &item), S_OK);
  EXPECT_EQ(persist->Save(item.Get(), FALSE), STG_E_ACCESSDENIED);
  EXPECT_EQ(StreamBytes(item.Get(), "Contents"), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(persist->IsDirty(), S_OK);
}

}  // namespace visu_storage_test
