#include "monitor/ReadingEffects.h"

#include "model/InterfaceText.h"

#include "model/Errors.h"
#include "model/HistoryOrder.h"
#include "model/Log.h"
#include "model/ModelUtilities.h"
#include "model/ShellServices.h"
#include "observatory/WeatherFile.h"

#include <mutex>

std::string EvaluationErrorText(const std::string &message) {
    return TrText("Messages", "Erreur dans la procédure \"AffData_threadOver\", message -> ") +
           message;
}

HistoryTail ReadHistoryTail() {
    std::lock_guard<std::mutex> lock(DataStation.Lock);
    HistoryTail tail;
    const std::vector<TcapteursInfos> &points = DataStation.Points;
    tail.Count = points.size();
    // The newest reading is the newest point: neither the undated points a damaged file left
    // at the history's end nor one dated after the PC's clock is a reading of the last poll.
    if (const std::size_t newest = NewestPointEnd(points); newest > 0)
        tail.LastRainStatus = points[newest - 1].RainStatus;
    return tail;
}

ReadingEffectsResult CarryOutReading(const ReadingOutcome &outcome, const TcapteursInfos &reading) {
    ReadingEffectsResult result;
    for (const ReadingAction &action : outcome.Actions) {
        if (action.What == ReadingAction::Kind::PlaySound) {
            LogMessage("Play sound : " + action.Name);
            PlaySoundFile(action.Name);
            continue;
        }
        LogMessage("Run program : " + action.Name);
        result.ProgramTried = true;
        try {
            RunProgram(action.Name);
        } catch (const Exception &e) {
            result.ProgramError = EvaluationErrorText(e.Message());
            LogMessage(result.ProgramError);
        }
    }
    if (outcome.StorePoint) // in time order even when the PC's clock has stepped back
        MergeIntoHistory(DataStation, {&reading, 1});
    if (outcome.WriteWeatherFile)
        result.WeatherFileFailure = WriteVavuvArezovFile(reading, SetupInfos.BoltWoodFileName,
                                                         SetupInfos.FileVAvuvArezovVersion);
    return result;
}
