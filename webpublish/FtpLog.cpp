#include "webpublish/FtpLog.h"

#include "model/Log.h"
#include "model/NumberText.h"

std::string FtpLogFileName(TDateTime day) {
    const DateParts d = DecodeDate(day);
    return Format("%d_%.2d_%.2d_FTP_log.txt", d.year, d.month, d.day);
}

std::string BuildFtpLogLine(unsigned long threadId, TDateTime dateTime,
                            const std::string &message) {
    const TimeParts t = DecodeTime(dateTime);
    return "Thrd[" + IntToHex(threadId, 4) + "]: " + DateTimeToStr(dateTime) + "." +
           Format("%d", t.millisecond / 100) + " :  -> " + message;
}

void FtpLogMessage(const std::string &message) {
    try {
        // Only the upload thread writes this file, one upload at a time: no lock.
        const TDateTime now = Now();
        AppendLogLine(FtpLogFileName(now), BuildFtpLogLine(CurrentThreadId(), now, message));
    } catch (...) {
        // The line is lost; the upload goes on.
    }
}
