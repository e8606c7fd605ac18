// The program's exceptions: every failure carries the message text shown to the user or logged.
#pragma once

#include <stdexcept>
#include <string>

// Base of the program's own exceptions.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message)
        : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// An index out of bounds, or a rounded value that does not fit its integer type.
class ERangeError : public Exception {
public:
    explicit ERangeError(const std::string &message = "Range check error")
        : Exception(message) {}
};

// A floating-point division by zero that a computation must not turn into inf.
class EZeroDivide : public Exception {
public:
    explicit EZeroDivide(const std::string &message = "Floating point division by zero")
        : Exception(message) {}
};

// A text that does not hold the number it should.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file operation that failed; carries the system's error code.
class EInOutError : public Exception {
public:
    EInOutError(const std::string &message, int errorCode)
        : Exception(message)
        , m_errorCode(errorCode) {}
    int ErrorCode() const { return m_errorCode; }

private:
    int m_errorCode;
};
