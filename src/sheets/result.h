// Errors as values: every codec call that can fail on outside bytes or on a
// file returns a Result that the caller must look at.
#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace sheets {

struct Error {
    QString message;  // a sentence for the user, in Chinese where it reaches the window
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::move(value)) { }
    Result(Error error) : v_(std::move(error)) { }

    bool ok() const { return std::holds_alternative<T>(v_); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(v_); }
    T& value() & { return std::get<T>(v_); }
    T&& value() && { return std::get<T>(std::move(v_)); }
    const Error& error() const { return std::get<Error>(v_); }

private:
    std::variant<T, Error> v_;
};

// For calls that return nothing but can fail.
struct Ok { };
using Status = Result<Ok>;

}  // namespace sheets
