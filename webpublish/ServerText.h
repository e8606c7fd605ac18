// Text an FTP server sent, made fit for the FTP log and the screen: nothing in it may drive the
// terminal of whoever reads the log, break the log's lines or its UTF-8, or show the password.
#pragma once

#include <string>
#include <string_view>

// The server's text with each occurrence of the password, whatever its length, and each piece
// of it of 4 characters or more replaced by "*****" (before escaping, and in its escaped form
// after, for a server that sent it so), then escaped as EscapeUntrustedText does. An empty
// password masks nothing.
std::string QuoteServerText(std::string_view text, std::string_view password);
