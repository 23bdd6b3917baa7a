// The platform's error type: an error number in the DOS tradition, the file the
// failed action was about, and the host's errno for the message.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zorvikan::platform {

// Error numbers. The first seven end a gathering run at once; every other
// number is a transient kind that the run may retry.
inline constexpr int kOutOfMemory = 7;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kDiskNotReady = 71;
// The "other" kinds: retried by a gathering run, then reported.
inline constexpr int kDiskFull = 61;             // ENOSPC, EDQUOT, EFBIG
inline constexpr int kPermissionDenied = 70;     // EACCES, EPERM, EROFS
inline constexpr int kPathFileAccessError = 75;  // EISDIR, ENOTDIR, EBUSY, ...
inline constexpr int kLockTimeout = 90;  // another run holds the data lock

struct Error {
  int number = 0;
  std::string path;
  int host_errno = 0;
  // Optional words that say what the program was doing; the message puts them
  // in front of the reason.
  std::string context;

  // "<what went wrong>", without the path.
  std::string Message() const;
  // "<path>: <what went wrong>", the form of the one diagnostic line.
  std::string Describe() const;
};

// Maps a host errno to an error number.
int ErrorNumberFromErrno(int host_errno);
Error ErrorFromErrno(std::string path, int host_errno,
                     std::string context = {});
Error MakeError(int number, std::string path, std::string context = {});
// The platform's own text for an error number ("File not found").
const char* ErrorNumberText(int number);

// Costs one pointer, null on success; an error is kept on the heap.
class [[nodiscard]] Status {
 public:
  Status() noexcept = default;
  Status(Error error)  // NOLINT: implicit by design
      : error_(std::make_unique<Error>(std::move(error))) {}
  Status(const Status& other)
      : error_(other.error_ ? std::make_unique<Error>(*other.error_)
                            : nullptr) {}
  Status& operator=(const Status& other) {
    if (this != &other) {
      error_ = other.error_ ? std::make_unique<Error>(*other.error_) : nullptr;
    }
    return *this;
  }
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;
  ~Status() = default;
  static Status Ok() { return {}; }

  bool ok() const { return error_ == nullptr; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *error_; }

 private:
  std::unique_ptr<Error> error_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error)
      : value_(std::move(error)) {}  // NOLINT: implicit by design

  bool ok() const { return std::holds_alternative<T>(value_); }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<T>(value_); }
  const T& value() const { return std::get<T>(value_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const { return std::get<Error>(value_); }
  Status status() const { return ok() ? Status::Ok() : Status(error()); }

 private:
  std::variant<T, Error> value_;
};

}  // namespace zorvikan::platform
