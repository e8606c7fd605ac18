// Text that came from outside the program (a server's reply, a line of a file a person edited),
// made fit for the log and the screen: nothing in it may drive the terminal of whoever reads
// the log, break the log's lines or its UTF-8.
#pragma once

#include <string>
#include <string_view>

// Every C0 control (CR, LF and TAB included: the text is one line of the log), DEL, every C1
// control (U+0080 to U+009F) and every byte that is not part of well-formed UTF-8 written as
// "\x" and two lower-case hex digits per byte; all else as it came.
std::string EscapeUntrustedText(std::string_view text);
