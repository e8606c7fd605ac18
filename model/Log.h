// Day log: one text file per day in the logs folder; any thread may log, logging never throws.
#pragma once

#include <string>

// Name (without folder) of today's log file: "2010_04_04_log.txt".
std::string LogFileName();
// Appends one line built from the message to LogPath + fileName. Never raises.
void WriteLogLine(const std::string &fileName, const std::string &message);
// WriteLogLine to today's file. Never raises.
void LogMessage(const std::string &message);
// The line as written, without its line end: "Thrd[0A1C]: 04/04/2010 06:40:56.042 : text".
std::string BuildLogLine(unsigned long threadId, double dateTime, const std::string &message);
// The system id of the calling thread, as log lines show it.
unsigned long CurrentThreadId();
// Appends the line and CR LF to LogPath + fileName in one write, through a link of the user's
// (OpenWritableFile); nothing when LogPath is not set, or when that name leads to anything but a
// regular file of the user's or nothing yet (the line is lost, nobody waits). Never raises. Takes
// no lock: writers sharing a file serialise themselves.
void AppendLogLine(const std::string &fileName, const std::string &line);

// Module start-up and exit of the log (after the folders, before every module that logs).
void LogInit();
void LogExit();
