// A serial device opened raw at 115200 8N1 through termios: the line under the real port.
#pragma once

#include "sensorlink/SerialLine.h"

#include <atomic>
#include <memory>
#include <string>

class TermiosLine final : public SerialLine {
public:
    // Opens the terminal device for exclusive use in raw mode; throws Exception with a
    // diagnostic (path and reason) when the path is no terminal, busy, or refuses the settings.
    static std::unique_ptr<TermiosLine> open(const std::string &devicePath);
    ~TermiosLine() override;
    TermiosLine(const TermiosLine &) = delete;
    TermiosLine &operator=(const TermiosLine &) = delete;

    void drainOutput(std::chrono::milliseconds timeout) override;
    std::size_t write(const std::uint8_t *data, std::size_t size,
                      std::chrono::milliseconds timeout) override;
    std::size_t read(std::uint8_t *data, std::size_t size,
                     std::chrono::milliseconds timeout) override;
    int descriptor() const override { return m_fd; }
    bool lost() const override { return m_lost.load(); }

private:
    explicit TermiosLine(int fd)
        : m_fd(fd) {}
    int m_fd;
    bool m_exclusive = false; // TIOCEXCL is ours to clear only when we set it
    std::atomic<bool> m_lost{false};
};

// Puts the descriptor's line in raw 115200 8N1 mode without flow control and reads the
// settings back; returns an empty text on success, else what did not take.
std::string MakeLineRaw(int fd);
