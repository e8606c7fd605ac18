// Text an FTP server sent, made fit for the FTP log and the screen: nothing in it may drive the
// terminal of whoever reads the log, break the log's lines or its UTF-8, or show the password.
#pragma once

#include <string>
#include <string_view>

// Every C0 control (CR, LF and TAB included: a reply is one line of the log), DEL, every C1
// control (U+0080 to U+009F) and every byte that is not part of well-formed UTF-8 written as
// "\x" and two lower-case hex digits per byte; all else as it came.
std::string EscapeServerText(std::string_view text);

// The server's text with each occurrence of the password, whatever its length, replaced by
// "*****" (before escaping, and in its escaped form after, for a server that sent it so), then
// escaped. An empty password masks nothing.
std::string QuoteServerText(std::string_view text, std::string_view password);
