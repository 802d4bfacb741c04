// Binary serialisation: a growable memory file and an archive that stores
// values into it or loads them back.
//
// Byte layout, all numbers little-endian:
//   BYTE                 1 byte
//   WORD, short          2 bytes (short in two's complement)
//   DWORD, LONG (= int)  4 bytes (LONG in two's complement)
//   float                4 bytes, IEEE 754 single precision
//   double               8 bytes, IEEE 754 double precision
//   std::string          a length prefix, then that many bytes of UTF-8 text.
//                        The length n (in bytes) is written as
//                          n < 0xFF:    BYTE n
//                          n < 0xFFFF:  BYTE 0xFF, WORD n
//                          otherwise:   BYTE 0xFF, WORD 0xFFFF, DWORD n
//                        Texts of 0xFFFFFFFF bytes or more cannot be stored.
// There is no padding and no type tagging; the reader must know what comes.
//
// Loading never trusts the data: reading past the end, and a text length that
// exceeds the data left, throw CArchiveException before anything is
// allocated for it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/types.h"

class CArchive;

class CObject {
 public:
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);  // stores or loads the object's state; the base has none
};

// A file in memory with a read/write position. Writing at the position
// overwrites and extends the content; the buffer grows in steps of the grow
// size (0 stands for the default of 1024 bytes).
class CMemFile {
 public:
  explicit CMemFile(UINT growBytes = 1024);
  CMemFile(const BYTE* data, std::size_t size);  // reads over a copy of data

  void Write(const void* p, std::size_t n);
  std::size_t Read(void* p, std::size_t n);  // bytes actually read, 0 at the end
  std::size_t GetLength() const { return data_.size(); }
  std::size_t GetPosition() const { return pos_; }
  std::size_t GetBufferSize() const { return data_.capacity(); }
  const std::vector<BYTE>& Data() const { return data_; }
  void SeekToBegin() { pos_ = 0; }

 private:
  std::vector<BYTE> data_;
  std::size_t pos_ = 0;
  std::size_t grow_;
};

class CArchiveException : public std::runtime_error {
 public:
  enum Cause {
    none,
    genericException,  // misuse: no file, archive closed, value too large to store
    readOnly,          // writing into an archive that loads
    endOfFile,         // the data ends before the value does
    writeOnly,         // reading from an archive that stores
    badIndex,
    badClass,
    badSchema,
  };
  CArchiveException(Cause cause, const std::string& what)
      : std::runtime_error(what), m_cause(cause) {}

  Cause m_cause;
};

// Stores values into a CMemFile or loads them from its current position. The
// archive does not own the file. Writes go straight to the file, so the file
// holds everything stored so far; the buffer size is accepted for
// compatibility and has no effect.
class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  CArchive(CMemFile* file, Mode mode, int bufSize = 4096);
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsStoring() const { return mode_ == store; }
  bool IsLoading() const { return mode_ == load; }
  CMemFile* GetFile() const { return file_; }

  void Write(const void* p, std::size_t n);
  void Read(void* p, std::size_t n);  // all n bytes or CArchiveException
  void Flush();
  void Close();  // detaches the file; further use throws

  static_assert(std::is_same_v<LONG, int>, "int and LONG share one overload");

  CArchive& operator<<(BYTE v);
  CArchive& operator<<(WORD v);
  CArchive& operator<<(DWORD v);
  CArchive& operator<<(LONG v);
  CArchive& operator<<(short v);
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const std::string& v);

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(short& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(std::string& v);

 private:
  void Check(Mode wanted) const;
  template <typename U>
  void Put(U v);
  template <typename U>
  U Get();

  CMemFile* file_;
  Mode mode_;
};
