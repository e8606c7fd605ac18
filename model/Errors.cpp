#include "model/Errors.h"

#define BOOST_STACKTRACE_LINK
#include <boost/stacktrace.hpp>

#include <dlfcn.h>

#include <cstdio>
#include <regex>

// The raw frames of one stack: taking them costs a few microseconds, looking their names and
// lines up in the debug information is left to whoever shows them.
class CallStack {
public:
    boost::stacktrace::stacktrace frames;
};

namespace {

// "Ns::Type::Type(" : a constructor, here the chain of the exception's own constructors.
bool isConstructor(const std::string &name) {
    static const std::regex constructor(R"((?:^|::)(\w+)::\1\()");
    return std::regex_search(name, constructor);
}

std::string frameLine(const boost::stacktrace::frame &frame) {
    const void *address = frame.address();
    // The offset inside its module: the same from one run to the next, unlike the address.
    unsigned long offset = reinterpret_cast<unsigned long>(address);
    Dl_info info{};
    if (::dladdr(address, &info) != 0 && info.dli_fbase != nullptr)
        offset -= reinterpret_cast<unsigned long>(info.dli_fbase);
    char head[32];
    std::snprintf(head, sizeof head, "[%08lx] ", offset);
    std::string line = head;
    std::string name = frame.name();
    line += name.empty() ? std::string("??") : name;
    const std::string file = frame.source_file();
    if (!file.empty()) {
        const std::size_t slash = file.find_last_of('/');
        line += " (" + (slash == std::string::npos ? file : file.substr(slash + 1)) + " line " +
                std::to_string(frame.source_line()) + ")";
    }
    return line;
}

} // namespace

Exception::Exception(const std::string &message)
    : std::runtime_error(message) {
    try {
        auto stack = std::make_shared<CallStack>();
        stack->frames = boost::stacktrace::stacktrace(1, 64);
        m_stack = std::move(stack);
    } catch (...) {
        // No memory for the frames: the exception goes on without its stack.
    }
}

std::vector<std::string> Exception::StackLines() const {
    std::vector<std::string> lines;
    if (!m_stack)
        return lines;
    bool inConstructors = true;
    for (const boost::stacktrace::frame &frame : m_stack->frames) {
        if (inConstructors && isConstructor(frame.name()))
            continue;
        inConstructors = false;
        lines.push_back(frameLine(frame));
    }
    return lines;
}

std::vector<std::string> ExceptionStackLines(const std::exception &error) {
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->StackLines();
    return {};
}
