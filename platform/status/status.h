// Status: what a call that can fail gives back when no object of the caller's keeps the
// reason. Test it; Error() says why it failed, in the user's words (GBK).
//
//   plat::Status s = plat::handoff::ReadIndexFileText(path, text);
//   if (!s) return fail(s.Error());
//
// The engines' errors come in three shapes:
//   - an object that works over several calls (a writer, a reader, an engine, a project
//     on disk) answers each call with bool, or with the code its callers rely on, and keeps
//     the reason of its last failure in Error() (as AtomicWriter and the ZIP layer do);
//   - a single call that is not part of such an object returns a Status, or a Result when
//     its callers tell several outcomes apart;
//   - a result whose numbers callers or files rely on (a build job's result, a download's
//     result) stays that number, named by an enum, and the reason travels beside it (the
//     job's error record, the download engine's Error()).
#pragma once

#include <string>
#include <utility>

namespace plat {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A failure for the reason given (never empty: an empty reason reads "failed").
  static Status Fail(std::string error) {
    Status s;
    s.ok_ = false;
    s.error_ = error.empty() ? std::string("failed") : std::move(error);
    return s;
  }

  bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // Why it failed; empty on success.
  const std::string& Error() const { return error_; }

 private:
  bool ok_ = true;
  std::string error_;
};

// A code the caller dispatches on (an enum of outcomes), with the reason when the code tells
// of a failure. It converts to the code, so that it can be switched on and compared.
template <class Code>
class [[nodiscard]] Result {
 public:
  Result(Code code, std::string error = {}) : code_(code), error_(std::move(error)) {}

  Code Value() const { return code_; }
  operator Code() const { return code_; }
  // Why it failed; empty when the code is no failure or no reason is known.
  const std::string& Error() const { return error_; }

 private:
  Code code_;
  std::string error_;
};

}  // namespace plat
