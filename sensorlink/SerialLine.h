// The transport under the frames: a byte line with bounded writes and reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// One open serial line. No call blocks past its time-out: the port lock is held meanwhile.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Waits, at most `timeout`, until bytes written earlier have left.
    virtual void drainOutput(std::chrono::milliseconds timeout) = 0;
    // Writes up to `size` bytes before the deadline; returns how many were written. An error or
    // a hang-up ends the write early.
    virtual std::size_t write(const std::uint8_t *data, std::size_t size,
                              std::chrono::milliseconds timeout) = 0;
    // Reads exactly `size` bytes unless the deadline passes first or the line fails or hangs
    // up; returns how many were read. With no time at all it takes what has already come.
    virtual std::size_t read(std::uint8_t *data, std::size_t size,
                             std::chrono::milliseconds timeout) = 0;
    // The descriptor, for diagnostics; -1 when there is none.
    virtual int descriptor() const = 0;
    // True once the line hung up or failed (cable pulled, adapter unplugged, link dropped): it
    // carries nothing more, and only opening the device again can bring the head back.
    virtual bool lost() const { return false; }
};
