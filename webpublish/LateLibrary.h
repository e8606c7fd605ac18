// A shared library opened when a feature first needs it rather than with the program, its
// functions looked up by name. Never closed: what it registered (types, handlers) stays valid.
#pragma once

#include <dlfcn.h>

#include <string>

class LateLibrary final {
public:
    explicit LateLibrary(const std::string &soname)
        : m_soname(soname)
        , m_handle(::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (m_handle == nullptr)
            fail("cannot be loaded");
    }

    // Points `target` at the function `name` (searched in the library and in those it brought);
    // after a failure, here or before, leaves it as it is.
    template <typename Function> LateLibrary &resolve(const char *name, Function &target) {
        if (!ok())
            return *this;
        void *address = ::dlsym(m_handle, name);
        if (address == nullptr)
            fail(std::string("lacks ") + name);
        else
            target = reinterpret_cast<Function>(address);
        return *this;
    }

    bool ok() const { return m_error.empty(); }
    // Why the library or one of its functions cannot be used; empty while all is well.
    const std::string &error() const { return m_error; }

private:
    void fail(const std::string &what) {
        const char *reason = ::dlerror();
        m_error = m_soname + " " + what + (reason != nullptr ? std::string(": ") + reason : "");
    }

    std::string m_soname;
    void *m_handle;
    std::string m_error;
};

// The functions of a late library, looked up once, or why they cannot be used.
template <typename Functions> struct LoadedFunctions {
    Functions functions;
    std::string why; // empty when loaded

    // The functions, or null with `reason` set.
    const Functions *get(std::string &reason) const {
        reason = why;
        return why.empty() ? &functions : nullptr;
    }
};
