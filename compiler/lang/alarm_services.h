// The host's message server and multilingual text service as the alarm
// configuration and the block's text library call them. Both are host
// libraries outside the compiler: the alarm stage binds them to the
// libraries next to the compiler library (host_libraries.h); tests bind
// stand-ins. Unbound, the message server counts as missing (wanted alarm
// classes give errors 12 and 13) and the text service as unable to find a
// library (warning 7633, the library is off for the pass).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/objbase/aut.h"

namespace tk::comp::lang {

// The message data record of the data functions, as the configuration
// fills it (all other fields of the host's record stay 0).
struct AlarmData {
  int32_t kind = 7517;
  int32_t size = 136;
  HAUTOBJ object = nullptr;  // the instance data block
  int32_t one = 1;
  int32_t state = 0;  // 514 before writing
  std::string class_name;
  int32_t branches = 0;  // parallel branches plus one
  int32_t mode1 = 0;     // the two fields at 72 and 76
  int32_t mode2 = 0;
  int32_t acknowledge = 0;
  std::string text;  // set when a class is created
};

// The message text record of the text functions.
struct AlarmTexts {
  int32_t size = 40;
  int32_t six = 6;
  int32_t no_switch = 0;  // 0 when the class's alarm switch is 1, else 1
  int32_t branches = 0;   // parallel branches plus one
  std::string text;
  std::string second;  // empty
};

class MessageServer {
 public:
  virtual ~MessageServer() = default;
  // The block's message database form; false when the server has no such
  // function.
  virtual bool GetDataBase(HAUTOBJ block, int32_t* form) = 0;
  // Whether the data functions (GetData, SetData) exist.
  virtual bool HasDataFunctions() const = 0;
  virtual int32_t GetData(HAUTOBJ object, const std::string& class_name, AlarmData& data) = 0;
  virtual int32_t SetData(HAUTOBJ object, const AlarmData& data) = 0;
  // The numbered functions; negative results are failures.
  virtual int32_t Create(HAUTOBJ object, const std::string& class_name, const std::string& type) = 0;  // 13
  virtual int32_t Delete(HAUTOBJ object, const std::string& class_name, const std::string& type) = 0;  // 17
  virtual int32_t ReadTexts(HAUTOBJ object, const std::string& class_name, AlarmTexts& texts) = 0;     // 20
  // 22: 0 and the number of an existing class; negative when it is missing.
  virtual int32_t Number(HAUTOBJ object, const std::string& class_name, int32_t* number) = 0;
  virtual int32_t WriteTexts(HAUTOBJ object, const std::string& class_name,
                             const AlarmTexts& texts) = 0;  // 27
};

struct TextEntry {
  int32_t number = 0;
  std::string text;
};

class TextService {
 public:
  virtual ~TextService() = default;
  // 91: a text object below the parent; null on failure.
  virtual HAUTOBJ CreateText(HAUTOBJ parent, const std::string& name) = 0;
  virtual int32_t DeleteText(HAUTOBJ text) = 0;
  // 92: 0 and the library when found, 1 when there is none, negative on
  // failure.
  virtual int32_t Find(HAUTOBJ program, const std::string& name, HAUTOBJ* library) = 0;
  virtual int32_t Language(HAUTOBJ environment, int32_t* language) = 0;               // 75
  virtual int32_t Entries(HAUTOBJ library, std::vector<TextEntry>& entries) = 0;      // 99, 100
  virtual int32_t Add(HAUTOBJ library, int32_t number, const std::string& text) = 0;  // 93
  // 96: -6006 when the library has no entry of that number.
  virtual int32_t Write(HAUTOBJ library, int32_t language, int32_t number, const std::string& text) = 0;
  virtual int32_t Remove(HAUTOBJ library, int32_t number) = 0;  // 94
};

constexpr int32_t kNoSuchEntry = -6006;

// The bound services; null when none is bound. Bindings are process-wide
// and not owned.
void BindMessageServer(MessageServer* server);
void BindTextService(TextService* service);
MessageServer* BoundMessageServer();
TextService* BoundTextService();

}  // namespace tk::comp::lang
