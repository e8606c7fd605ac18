// The upload's own day log in the logs folder ("2010_04_04_FTP_log.txt"): one line per step,
// with tenths of a second where the main log has milliseconds.
#pragma once

#include "model/DateTime.h"

#include <string>

// Name (without folder) of the day's FTP log.
std::string FtpLogFileName(TDateTime day);
// The line as written, without its line end:
// "Thrd[0F2C]: 04/04/2010 06:40:56.7 :  -> Disconnected !".
std::string BuildFtpLogLine(unsigned long threadId, TDateTime dateTime, const std::string &message);
// Appends one line to today's FTP log; nothing before the logs folder is set. Never raises.
void FtpLogMessage(const std::string &message);
