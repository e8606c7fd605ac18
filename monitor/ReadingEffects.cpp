#include "monitor/ReadingEffects.h"

#include "model/Errors.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "model/ShellServices.h"
#include "observatory/WeatherFile.h"

#include <mutex>

std::string EvaluationErrorText(const std::string &message) {
    return "Erreur dans la procédure \"AffData_threadOver\", message -> " + message;
}

HistoryTail ReadHistoryTail() {
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    HistoryTail tail;
    tail.Count = DataStation.Points.size();
    if (!DataStation.Points.empty())
        tail.LastRainStatus = DataStation.Points.back().RainStatus;
    return tail;
}

std::vector<std::string> CarryOutReading(const ReadingOutcome &outcome,
                                         const TcapteursInfos &reading) {
    std::vector<std::string> errors;
    for (const ReadingAction &action : outcome.Actions) {
        if (action.What == ReadingAction::Kind::PlaySound) {
            LogMessage("Play sound : " + action.Name);
            PlaySoundFile(action.Name);
            continue;
        }
        LogMessage("Run program : " + action.Name);
        try {
            RunProgram(action.Name);
        } catch (const Exception &e) {
            errors.push_back(EvaluationErrorText(e.Message()));
        }
    }
    if (outcome.StorePoint) {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        AppendToHistory(DataStation.Points, reading);
    }
    if (outcome.WriteWeatherFile)
        WriteVavuvArezovFile(reading, SetupInfos.BoltWoodFileName,
                             SetupInfos.FileVAvuvArezovVersion);
    return errors;
}
