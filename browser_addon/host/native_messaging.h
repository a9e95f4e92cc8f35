// The native messaging host: browsers start QuJarGetHost and talk to it through its standard
// input and output in frames of a 32-bit length in native byte order followed by that many
// bytes of UTF-8 JSON. The host creates the add-on's object from its ProgID through the
// registry store, as a browser does for a page's script, and calls it:
//   {"method":"AddUrl","url":U}
//   {"method":"GetDocument","title":T,"url":U,"links":[{"href":H,"text":X},...]}
// Each message is answered with {"result":N} (the method's HRESULT) or, when it cannot be
// used or the downloader was not started (its path not recorded, it cannot be started, the
// link list cannot be written, an address holds a control character), {"error":TEXT}, which
// the extension shows: TEXT says why in Chinese (the system's own English goes to standard
// error). A frame longer than kMaxMessageBytes cannot be skipped safely: it is
// answered with an error and the host ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/inproc.h"

namespace qujarget::host {

inline constexpr std::uint32_t kMaxMessageBytes = 1u << 20;
inline constexpr char kHostProgId[] = "QuJarGet.GetUrl";

enum class ReadStatus { Message, End, TooLong, Broken };
// Reads one frame from fd (waiting for all of it); End at a clean end of input before a frame,
// Broken when the input ends inside one.
ReadStatus ReadMessage(int fd, std::string& body, std::uint32_t maxBytes = kMaxMessageBytes);
bool WriteMessage(int fd, std::string_view json);

// One browser connection: the object is created at the first call and released (its
// library unloaded when it allows) when the session ends.
class HostSession {
 public:
  HostSession();
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // The answer to one message body.
  std::string Handle(std::string_view body);

 private:
  // S_OK, or why the object could not be made (the loader's own text in *error).
  plat::com::HRESULT EnsureObject(std::string* error);
  plat::com::ComPtr<plat::com::IDispatch> object_;
  std::unique_ptr<plat::com::InprocModule> module_;
};

// Serves messages from in to out until the input ends or breaks; the exit status.
int RunHost(int in, int out);

}  // namespace qujarget::host
