// The program's exceptions: every failure carries the message text shown to the user or logged.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class CallStack;

// Base of the program's own exceptions. Each keeps the call stack of the place it was raised,
// for the dialog that shows an exception no handler caught.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message);
    std::string Message() const { return what(); }
    // One line per frame, innermost first, from the function that raised it; empty when no
    // stack could be taken.
    std::vector<std::string> StackLines() const;

private:
    std::shared_ptr<const CallStack> m_stack; // frames only: names are looked up when asked
};

// The stack lines of any exception: those it kept when it is one of ours, else none.
std::vector<std::string> ExceptionStackLines(const std::exception &error);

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
