// In-process servers: shared libraries with the four standard exports, found through the
// class registration in the registry store (HKCR\<ProgID>\CLSID, HKCR\CLSID\{...}\InprocServer32)
// as a browser finds them when a page's script creates an object by its ProgID.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/com/com.h"

namespace plat::com {

// The exports of an in-process server (C linkage).
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

// One loaded server library. Unloading (the destructor) is the caller's to decide:
// call CanUnloadNow first, as COM does.
class InprocModule {
 public:
  // Loads the library at path (an operating-system path); null with *error set on failure
  // or when the library lacks DllGetClassObject.
  static std::unique_ptr<InprocModule> Load(const std::string& path, std::string* error = nullptr);
  ~InprocModule();
  InprocModule(const InprocModule&) = delete;
  InprocModule& operator=(const InprocModule&) = delete;

  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out) const;
  // True when the library's DllCanUnloadNow says S_OK (no object and no lock alive).
  bool CanUnloadNow() const;
  // Another export of the library, or null.
  void* Symbol(const char* name) const;

 private:
  explicit InprocModule(void* handle) : handle_(handle) {}
  void* handle_;
};

// The class of a ProgID (following CurVer when the ProgID has no CLSID of its own).
HRESULT ClsidFromProgId(std::string_view progId, CLSID* clsid);
// The registered library of a class (its InprocServer32 default value).
HRESULT InprocServerPath(const CLSID& clsid, std::string* path);

// Creates an object by ProgID: the class from the registry store, its library loaded, its
// class factory asked for iid. *module keeps the library loaded; it must outlive the object.
HRESULT CreateInstanceFromProgId(std::string_view progId, const IID& iid, void** out,
                                 std::unique_ptr<InprocModule>* module, std::string* error = nullptr);

}  // namespace plat::com
