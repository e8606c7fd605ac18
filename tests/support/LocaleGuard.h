// Switches the C library's locale for one test and puts the previous one back: the whole suite
// also runs under a French locale, where a careless printf writes "1,5".
#pragma once

#include <clocale>
#include <string>

class LocaleGuard {
public:
    explicit LocaleGuard(const char *name)
        : m_saved(std::setlocale(LC_ALL, nullptr)) {
        m_taken = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, m_saved.c_str()); }
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;
    bool taken() const { return m_taken; }

private:
    std::string m_saved;
    bool m_taken = false;
};
