// Turns one weather reading into what the information tab shows, the automation records, the
// sounds and program to start, and whether the reading is stored: no window involved.
#pragma once

#include "model/Records.h"
#include "monitor/PanelState.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TClarityIIData;
struct TClarityData;
class TMedianObject;

// Everything the information tab shows for one reading.
struct ReadingView {
    std::string LastMeasurement; // LabelLastDateMeasurments
    std::string TempSF, RainTempSF, IRCANTemp, SkyTempSF;
    PanelState WeatherSF;
    std::string HumidSF;
    PanelState Humidity;
    std::string DewpointSF;
    PanelState RainSF;
    std::string SpeedWindSFG, DirWindSFG;
    PanelState Wind;
    std::string TempWindChill;
    std::string Power, PowerVolts, Defrost;
    PanelState AbriDome;
    std::string LightSF, Mag;
    PanelState SkyBgd;
};

// One side effect, in the order it must happen.
struct ReadingAction {
    enum class Kind { PlaySound, RunProgram };
    Kind What;
    std::string Name;
    bool operator==(const ReadingAction &) const = default;
};

struct ReadingOutcome {
    ReadingView View;
    std::vector<ReadingAction> Actions;
    bool StorePoint = false;       // append the reading to the history (once per time stamp)
    bool WriteWeatherFile = false; // after the records are filled
};

// What the evaluation needs to know of the history: its size and the newest point's rain (the
// newest one not after the PC's clock, NewestPointEnd).
struct HistoryTail {
    std::size_t Count = 0;
    Byte LastRainStatus = 0;
};

class ReadingEvaluator {
public:
    // undersampleFactor: one reading stored in that many; 0 counts as the default 3.
    explicit ReadingEvaluator(Word undersampleFactor);
    ~ReadingEvaluator();
    ReadingEvaluator(const ReadingEvaluator &) = delete;
    ReadingEvaluator &operator=(const ReadingEvaluator &) = delete;

    // Classifies the reading against the settings (a copy taken with the reading: order lists
    // write the head's part of them), fills both automation records and says what to show,
    // play, run and store. Never raises for a reading that came from the head.
    ReadingOutcome evaluate(const TcapteursInfos &reading, const TSetupInfos &setup,
                            const HistoryTail &history, TClarityIIData &clarity2,
                            TClarityData &clarity);

    // How the relay program of this reading's outcome went. Started, the closing is signalled;
    // not started, the next reading with the relay still closed tries again. True when the
    // failure is to be shown: the first of this closing.
    bool relayProgramTried(bool started);
    // The relay was released by a re-arm: its next closing is signalled again.
    void relayRearmed();
    // The closing's sound played and its program, if any, started: the re-arm is offered.
    bool relaySignalled() const { return m_relaySignalled; }

    // Restarts the storing countdown (start-up, configuration dialog opened).
    void resetUndersampling(Word undersampleFactor);
    Word pollsUntilStore() const { return m_pollsUntilStore; }

    static Word effectiveFactor(Word factor) { return factor == 0 ? Word{3} : factor; }

private:
    void classifyLight(const TcapteursInfos &reading, const TSetupInfos &setup, ReadingView &view,
                       TClarityIIData &clarity2);

    std::unique_ptr<TMedianObject> m_medianSky;
    TToggle_bool m_goodCondition;
    Word m_factor;
    Word m_pollsUntilStore;
    std::optional<TDateTime> m_lastStored; // time stamp of the last reading stored
    bool m_relaySignalled = false;
    bool m_programFailureShown = false; // for the closing under way
};

// A class panel and the automation state number that goes with it.
struct Classification {
    PanelState Panel;
    Byte State = 0;
    bool operator==(const Classification &) const = default;
};

// Each threshold rule in one place (the first matching row wins).
Classification SkyClass(double medianDelta, int seuilCloudy, int seuilVeryCloudy);
Classification HumidityClass(double humidity, double seuilHumidity, double seuilDry);
Classification WindClass(double speed, int seuilWindy, int seuilVeryWindy);
Classification SkyBackgroundClass(double magnitude, double seuilNight, double seuilDawn,
                                  double seuilDay);
PanelState RelayPanel(const TT_Bool &roofSwitch);
