// HwSurvey.h: the published interface of the hardware detection library HwSurvey.dll.
//
// The library is loaded at run time, never linked: a caller finds the two exports
// "CreateApplication" and "ReleaseApplication" by name, creates one DetectionApplication, hands
// it plug-in descriptors, and runs it. During Run the library asks each descriptor for its
// interpreter and calls Interpret once with the DetectionResults, which answer queries on
// path-like keys ("system/cpu/frequency", "directx/d3dadapter/0/caps/devcaps").
//
// Everything here is defined in this header, so a caller needs no import library. The classes
// that cross the library boundary by type (the two exceptions, caught by type in the caller)
// have default visibility; the C++ run-time matches a caught type by its name, so the caller
// catches them even when the library is loaded with local symbol binding (README.md).
//
// Strings handed out by the library (results, the dump, exception texts) are Detection::String
// objects that remember the library's allocator and give their storage back to it, never to
// the caller's heap.
#pragma once

#include <cstddef>
#include <cstring>

#define HWSURVEY_API __attribute__((visibility("default")))

namespace Detection {

class DetectionApplication;

// The allocator that owns the storage of every library string. The library's allocator lives
// inside the library; a String made from it releases through it, wherever it is destroyed.
class HWSURVEY_API Allocator {
 public:
  virtual char* Allocate(std::size_t bytes) = 0;  // null when out of memory
  virtual void Release(char* storage) = 0;       // takes null
 protected:
  ~Allocator() = default;
};

// A zero-terminated 8-bit string whose storage belongs to an Allocator. Copies allocate from
// the same allocator. When the allocator has no memory the string reads as empty.
class HWSURVEY_API String {
 public:
  String(Allocator& allocator, const char* text)
      : allocator_(&allocator), text_(Duplicate(allocator, text)) {}
  String(const String& other)
      : allocator_(other.allocator_), text_(Duplicate(*other.allocator_, other.c_str())) {}
  String& operator=(const String& other) {
    if (this != &other) {
      char* copy = Duplicate(*other.allocator_, other.c_str());
      allocator_->Release(text_);
      allocator_ = other.allocator_;
      text_ = copy;
    }
    return *this;
  }
  ~String() { allocator_->Release(text_); }

  // A string of zero-terminated storage that was allocated from the allocator and is handed
  // over, not copied (the dump of a large result set is a megabyte and more).
  static String Adopt(Allocator& allocator, char* storage) {
    return String(allocator, storage, AdoptStorage());
  }

  const char* c_str() const { return text_ ? text_ : ""; }

 private:
  struct AdoptStorage {};
  String(Allocator& allocator, char* storage, AdoptStorage)
      : allocator_(&allocator), text_(storage) {}

  static char* Duplicate(Allocator& allocator, const char* text) {
    if (!text) text = "";
    const std::size_t size = std::strlen(text) + 1;
    char* storage = allocator.Allocate(size);
    if (storage) std::memcpy(storage, text, size);
    return storage;
  }

  Allocator* allocator_;
  char* text_;
};

// Thrown by a query on a key that the results do not hold (or whose value is not of the type
// asked for). Starts with the key, completed with its format arguments.
class HWSURVEY_API ResultNotFoundException {
 public:
  explicit ResultNotFoundException(const String& missingKey) : key(missingKey) {}
  virtual ~ResultNotFoundException() {}
  String key;
};

// Thrown by the application's operations when detection fails. Starts with the description.
class HWSURVEY_API DetectionFailedException {
 public:
  explicit DetectionFailedException(const String& failure) : description(failure) {}
  virtual ~DetectionFailedException() {}
  String description;
};

// The result set. Integer values are 32 bits; a key may hold several values, picked by index.
class DetectionResults {
 public:
  virtual int GetInt(const char* key, unsigned index) = 0;
  // The key is a printf format whose "%d" conversions are filled from the int arguments.
  virtual bool GetBool(const char* keyFormat, unsigned index, ...) = 0;
  virtual String GetString(const char* key, unsigned index) = 0;
  virtual unsigned GetCount(const char* key) = 0;  // 0 when the key is absent

 protected:
  ~DetectionResults() = default;
};

// A small value object by which the library and its plug-ins tell their interface version.
class InterfaceVersion {
 public:
  explicit InterfaceVersion(int version = 0) : value(version) {}
  virtual ~InterfaceVersion() {}
  int value;
};

// The interface version that this header describes.
const int kInterfaceVersion = 1;

// A plug-in that judges the results.
class Interpreter {
 public:
  virtual ~Interpreter() {}
  virtual InterfaceVersion GetVersion() = 0;
  virtual const char* GetName() = 0;
  virtual int GetPriority() = 0;  // interpreters of lower priority run first
  virtual void Interpret(DetectionResults& results) = 0;
};

// Describes a plug-in and makes its interpreter on demand. The descriptor keeps ownership of
// the interpreter it makes.
class InterpreterDesc {
 public:
  virtual ~InterpreterDesc() {}
  virtual Interpreter* GetInterpreter() = 0;  // null when it cannot be made
  virtual void Attach(DetectionApplication* application) = 0;
  virtual void Detach() = 0;
  virtual const char* GetName() = 0;
  virtual InterfaceVersion GetVersion() = 0;
  virtual int GetInterpreterCount() = 0;
};

// The detection run. Operations throw DetectionFailedException when detection fails.
class DetectionApplication {
 public:
  virtual void Run() = 0;
  virtual void Prepare() = 0;
  virtual void AddInterpreter(InterpreterDesc* descriptor) = 0;  // not owned by the library
  virtual String DumpResults() = 0;
  virtual void SetLogFile(const char* fileName) = 0;

 protected:
  ~DetectionApplication() = default;  // ReleaseApplication destroys the application
};

}  // namespace Detection

// The exports. CreateApplication fills *application (null when it cannot make one) and returns
// non-zero on success; ReleaseApplication destroys *application and clears it.
extern "C" {
typedef int (*CreateApplicationProc)(Detection::DetectionApplication** application);
typedef void (*ReleaseApplicationProc)(Detection::DetectionApplication** application);
}
