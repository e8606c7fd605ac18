// The messages an order list sends its receiver, as Qt events delivered in the main thread.
#pragma once

#include <QEvent>

#include <cstdint>
#include <string>

constexpr int WM_USER = 0x0400;
constexpr int WM_COMERROR = WM_USER + 1;    // an order failed; Text() holds the list's error
constexpr int WM_COMVERSION = WM_USER + 2;  // the version order read the head
constexpr int WM_COMPROGRESS = WM_USER + 4; // download: wParam records read, lParam to read

// Within Qt's user event range (1000..65535), so the numbers stay those of the messages.
static_assert(WM_COMERROR > QEvent::User && WM_COMPROGRESS < QEvent::MaxUser);

class TComMessageEvent final : public QEvent {
public:
    TComMessageEvent(int message, std::int64_t wParam, std::int64_t lParam, std::string text)
        : QEvent(static_cast<QEvent::Type>(message))
        , m_wParam(wParam)
        , m_lParam(lParam)
        , m_text(std::move(text)) {}

    int Message() const { return static_cast<int>(type()); }
    std::int64_t WParam() const { return m_wParam; }
    std::int64_t LParam() const { return m_lParam; }
    // Values handed over with the message (the error text, the version read...).
    const std::string &Text() const { return m_text; }

private:
    std::int64_t m_wParam;
    std::int64_t m_lParam;
    std::string m_text;
};
