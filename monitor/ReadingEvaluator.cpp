/*
 * Turns each reading of the sensor head into what the window shows, what the two clarity records
 * report, and what should happen next: sounds, the relay program, storing the point and writing
 * the weather file. The free classifiers compare a value with its thresholds and return a panel
 * text, a colour and a state number for the clarity records. ReadingEvaluator keeps what must
 * carry over between readings: the five-reading median of the sky delta, the relay's two flags,
 * the previous good-condition state, and the undersampling countdown with the last stored stamp.
 * After evaluate, the caller reports the relay program's start through relayProgramTried.
 * relayRearmed and resetUndersampling each restart their own part of that state.
 */
#include "monitor/ReadingEvaluator.h"

#include "model/AutomationState.h"
#include "model/Conversions.h"
#include "model/ModelUtilities.h"
#include "model/NumberText.h"

#include <QtGlobal>

#include <algorithm>

namespace {

const char *const kGreyNight = QT_TRANSLATE_NOOP("ReadingView", "NUIT \"GRISE\"");

} // namespace

// The tests run from the worst class down with strict comparisons, so a value equal to a threshold
// falls in the milder class. With thresholds 5 and 10, a median of 10 reads COUVERT, state 2.
Classification SkyClass(double medianDelta, int seuilCloudy, int seuilVeryCloudy) {
    if (medianDelta > seuilVeryCloudy)
        return {{QT_TRANSLATE_NOOP("ReadingView", "TRES COUVERT"), PanelColour::Red, {}}, 3};
    if (medianDelta > seuilCloudy)
        return {{QT_TRANSLATE_NOOP("ReadingView", "COUVERT"), PanelColour::Orange, {}}, 2};
    return {{QT_TRANSLATE_NOOP("ReadingView", "DEGAGE"), PanelColour::Lime, {}}, 1};
}

Classification HumidityClass(double humidity, double seuilHumidity, double seuilDry) {
    // Both humid classes report state 2 to the clarity record; only SEC reports 1.
    if (humidity > seuilHumidity)
        return {{QT_TRANSLATE_NOOP("ReadingView", "TRES HUMIDE"), PanelColour::Red, {}}, 2};
    if (humidity > seuilDry)
        return {{QT_TRANSLATE_NOOP("ReadingView", "HUMIDE"), PanelColour::Orange, {}}, 2};
    return {{QT_TRANSLATE_NOOP("ReadingView", "SEC"), PanelColour::Lime, {}}, 1};
}

Classification WindClass(double speed, int seuilWindy, int seuilVeryWindy) {
    // Same strict tests as SkyClass: a speed equal to seuilWindy is still CALME.
    if (speed > seuilVeryWindy)
        return {{QT_TRANSLATE_NOOP("ReadingView", "TRES VENTEUX"), PanelColour::Red, {}}, 3};
    if (speed > seuilWindy)
        return {{QT_TRANSLATE_NOOP("ReadingView", "VENTEUX"), PanelColour::Orange, {}}, 2};
    return {{QT_TRANSLATE_NOOP("ReadingView", "CALME"), PanelColour::Lime, {}}, 1};
}

Classification SkyBackgroundClass(double magnitude, double seuilNight, double seuilDawn,
                                  double seuilDay) {
    // A darker sky gives a larger magnitude here, so the thresholds are tried from seuilNight down
    // and the first one exceeded wins. This needs seuilNight above seuilDawn above seuilDay, or a
    // lower band is never reached. The grey night keeps state 1, like the black night.
    if (magnitude > seuilNight)
        return {{QT_TRANSLATE_NOOP("ReadingView", "NUIT NOIRE"), PanelColour::Lime,
                 QT_TRANSLATE_NOOP("ReadingView", "Nuit noire sans Lune")},
                1};
    if (magnitude > seuilDawn)
        return {{kGreyNight, PanelColour::YellowGreen,
                 QT_TRANSLATE_NOOP(
                     "ReadingView",
                     "Crépuscule terminant, présence de Lune ou de forte pollution lumineuse...")},
                1};
    if (magnitude > seuilDay)
        return {{QT_TRANSLATE_NOOP("ReadingView", "CREPUSCULE"), PanelColour::Orange,
                 QT_TRANSLATE_NOOP("ReadingView", "Crépuscule avancé")},
                2};
    return {{QT_TRANSLATE_NOOP("ReadingView", "JOUR"), PanelColour::Red,
             QT_TRANSLATE_NOOP("ReadingView", "Jour (Soleil levé)")},
            3};
}

PanelState RelayPanel(const TT_Bool &roofSwitch) {
    // An unreadable switch shows neutral, which keeps it apart from an open switch shown in lime.
    if (!roofSwitch.Valid)
        return {kNotAvailable, PanelColour::Neutral, {}};
    if (roofSwitch.Value)
        return {QT_TRANSLATE_NOOP("ReadingView", "Actif"), PanelColour::Red, {}};
    return {QT_TRANSLATE_NOOP("ReadingView", "Non Actif"), PanelColour::Lime, {}};
}

ReadingEvaluator::ReadingEvaluator(Word undersampleFactor)
    : m_medianSky(std::make_unique<TMedianObject>(5))
    , m_factor(effectiveFactor(undersampleFactor))
    , m_pollsUntilStore(m_factor) {}

ReadingEvaluator::~ReadingEvaluator() = default;

void ReadingEvaluator::resetUndersampling(Word undersampleFactor) {
    m_factor = effectiveFactor(undersampleFactor);
    // Only the countdown restarts. The last stored stamp is kept, so a repeated stamp is still
    // refused after the change.
    m_pollsUntilStore = m_factor;
}

ReadingOutcome ReadingEvaluator::evaluate(const TcapteursInfos &reading, const TSetupInfos &setup,
                                          const HistoryTail &history, TClarityIIData &clarity2,
                                          TClarityData &clarity) {
    ReadingOutcome out;
    ReadingView &view = out.View;

    view.LastMeasurement = DateTimeToStr(reading.DateSysteme);
    // Both records take the reading's own stamp as their last good data, whatever the classes
    // below find.
    clarity2.LastGoodData = reading.DateSysteme;
    clarity.LastGoodData = reading.DateSysteme;

    view.TempSF = Format("%2.2f °C", reading.ValueTempDeg);
    view.RainTempSF = Format("%1.2f °C", reading.ValueTempFceDeg);
    view.IRCANTemp = Format("%1.2f °C", reading.ValueCanDeg);
    view.SkyTempSF = Format("%1.2f °C", reading.DeltaTempDeg);
    clarity2.AmbientT = clarity.AmbientT = reading.ValueTempDeg;
    clarity2.RelSkyT = clarity.RelSkyT = reading.DeltaTempDeg;
    clarity2.SensorT = clarity.SensorT = reading.ValueCanDeg;

    // The sky class needs five readings: a single cold gap in the clouds must not count.
    double median = 0;
    if (m_medianSky->Return(reading.DeltaTempDeg, median)) {
        Classification sky = SkyClass(median, setup.SeuilCloudy, setup.SeuilVeryCloudy);
        view.WeatherSF = sky.Panel;
        clarity2.CloudCondition = sky.State;
        clarity.SkyCondition = sky.State;
    } else {
        // When Return yields no median, the sky is unknown and both records get state 0.
        view.WeatherSF = {kNotAvailable, PanelColour::Neutral, {}};
        clarity2.CloudCondition = 0;
        clarity.SkyCondition = 0;
        // This is cleared only for the current reading: it skips the transition test below. The
        // end of evaluate sets it again, so the next reading compares with this one's state.
        m_goodCondition.Validprevious = false;
    }

    view.HumidSF = Format("%1.1f %%", reading.Humidity);
    clarity2.HumidityPercent = reading.Humidity;
    Classification humidity = HumidityClass(reading.Humidity, setup.SeuilHumidity, setup.SeuilDry);
    view.Humidity = humidity.Panel;
    clarity2.RainCondition = humidity.State;

    view.DewpointSF = Format("%1.2f °C", reading.DewPoint);
    clarity2.DewPointT = reading.DewPoint;

    // Any nonzero RainStatus counts as rain for the panel and the flags, while the rain-start
    // sound below needs exactly 1.
    const bool raining = reading.RainStatus != 0;
    view.RainSF = raining
                      ? PanelState{QT_TRANSLATE_NOOP("ReadingView", "OUI"), PanelColour::Red, {}}
                      : PanelState{QT_TRANSLATE_NOOP("ReadingView", "NON"), PanelColour::Lime, {}};
    clarity2.RainF = raining;
    clarity2.WetF = raining;
    clarity.WetF = raining ? WordBoolTrue : WordBoolFalse;

    // Without a valid gust, every wind text shows no data and the wind condition is 0. The clarity
    // record's Wind and WindDir keep the values they had.
    if (reading.ValidWindGUST) {
        // The panel and the wind class use the speed in the display unit, while the clarity record
        // gets km/h.
        const double speed = MsToSpeedUnit(reading.WindSpeedMax_ms);
        view.SpeedWindSFG = Format("%1.1f " + SpeedUnitText(), speed);
        view.DirWindSFG = WindDirToText(reading.DirSpeedMax_deg);
        clarity2.Wind = SpeedMsToKmh(reading.WindSpeedMax_ms);
        clarity2.WindDir = reading.DirSpeedMax_deg;
        Classification wind = WindClass(speed, setup.SeuilWindy_km, setup.SeuilVeryWindy_km);
        view.Wind = wind.Panel;
        clarity2.WindCondition = wind.State;
        double chill = 0;
        // WindChill reports whether a value exists; when it does not, the field reads as
        // unavailable.
        view.TempWindChill = WindChill(true, reading.WindSpeedMax_ms, reading.ValueTempDeg, chill)
                                 ? Format("%1.2f °C", chill)
                                 : kNotAvailable;
    } else {
        view.SpeedWindSFG = view.DirWindSFG = QT_TRANSLATE_NOOP("ReadingView", "Pas de données");
        clarity2.WindCondition = 0;
        view.Wind = {kNotAvailable, PanelColour::Neutral, {}};
        view.TempWindChill = kNotAvailable;
    }

    view.Power = Format("%d%%", static_cast<int>(reading.PowerRainDet));
    clarity2.HeaterPercent = clarity.HeaterPercent = reading.PowerRainDet;
    view.PowerVolts = Format("%1.2f V", reading.PowerVolts);
    const auto &hw = setup.SetupInfos_HW;
    // Defrost takes precedence over drying after rain. With neither enabled and valid, the field
    // keeps its default.
    if (hw.DefrostEnabled.Valid && hw.DefrostEnabled.Value)
        view.Defrost = QT_TRANSLATE_NOOP("ReadingView", "Dégivrage actif");
    else if (hw.RainCleanEnabled.Valid && hw.RainCleanEnabled.Value)
        view.Defrost = QT_TRANSLATE_NOOP("ReadingView", "Séchage consécutif à la pluie/neige");

    // The relay's first closing since start or since the last re-arm is signalled once its
    // program has started: until then each reading with the relay closed plays the sound and
    // tries the program again (a share not mounted yet, a program being replaced).
    view.AbriDome = RelayPanel(hw.RoofSwitchActive);
    if (hw.RoofSwitchActive.Valid) {
        // An invalid switch leaves RoofCloseRequested at whatever the caller's record already
        // held.
        clarity2.RoofCloseRequested = hw.RoofSwitchActive.Value;
        if (hw.RoofSwitchActive.Value && !m_relaySignalled) {
            out.Actions.push_back({ReadingAction::Kind::PlaySound, setup.Sound_at_RelayClose});
            // With no program configured, the sound alone signals the closing and plays once. With
            // a program, the flag waits for relayProgramTried(true).
            if (setup.Soft_OnRelayClose.empty())
                m_relaySignalled = true;
            else
                out.Actions.push_back({ReadingAction::Kind::RunProgram, setup.Soft_OnRelayClose});
        } else if (!hw.RoofSwitchActive.Value) {
            // Opened before its program could start: a later closing is a new one.
            m_programFailureShown = false;
        }
    }

    classifyLight(reading, setup, view, clarity2);

    // IsGoodCondition judges this reading alone. A sound is due only when the state changes from
    // the previous reading, and only when that previous state is known.
    m_goodCondition.CurrentState = IsGoodCondition(reading);
    if (m_goodCondition.Validprevious) {
        if (m_goodCondition.PreviousState && !m_goodCondition.CurrentState)
            out.Actions.push_back({ReadingAction::Kind::PlaySound, setup.Sound_on_BadCond});
        else if (!m_goodCondition.PreviousState && m_goodCondition.CurrentState)
            out.Actions.push_back({ReadingAction::Kind::PlaySound, setup.Sound_on_goodCond});
    }
    m_goodCondition.PreviousState = m_goodCondition.CurrentState;
    m_goodCondition.Validprevious = true;

    // history.LastRainStatus is the newest stored point's rain state. The sound plays when this
    // reading shows state 1 after a stored 0, and only once the history holds at least two points.
    if (history.Count >= 2 && reading.RainStatus == 1 && history.LastRainStatus == 0)
        out.Actions.push_back({ReadingAction::Kind::PlaySound, setup.Sound_on_Rainning});

    // With factor 3, the countdown goes 3, 2, 1, stores that reading, and starts again from 3.
    if (--m_pollsUntilStore == 0) {
        m_pollsUntilStore = m_factor;
        // The head stamps its readings to the second by its own clock: one set back between two
        // polls (the clock order after a download, a clock that ran fast) gives a reading the
        // stamp of the one stored before it, a second of the history that is stored already.
        out.StorePoint = !m_lastStored || reading.DateSysteme != *m_lastStored;
        if (out.StorePoint)
            m_lastStored = reading.DateSysteme;
    }

    // The weather file is written for every reading, undersampled or not, unless its version is
    // set to no file.
    out.WriteWeatherFile = setup.FileVAvuvArezovVersion != VavuvArezov_NOFile;
    return out;
}

bool ReadingEvaluator::relayProgramTried(bool started) {
    // A started program ends the signalling until relayRearmed. A later failure is then reported
    // as a fresh one.
    if (started) {
        m_relaySignalled = true;
        m_programFailureShown = false;
        return false;
    }
    // Returns true only for the first failure since the last start, the last opening of the relay,
    // or the last re-arm. The caller therefore shows it once while the retries go on.
    const bool first = !m_programFailureShown;
    m_programFailureShown = true;
    return first;
}

void ReadingEvaluator::relayRearmed() {
    // The next reading with the relay closed plays the sound and tries the program again.
    m_relaySignalled = false;
    m_programFailureShown = false;
}

void ReadingEvaluator::classifyLight(const TcapteursInfos &reading, const TSetupInfos &setup,
                                     ReadingView &view, TClarityIIData &clarity2) {
    // Without a light value, the texts read "-", the day condition and magnitude are 0, and the
    // good-condition sound test is skipped for this reading, as for an unknown sky.
    if (!reading.ValidLight) {
        view.LightSF = view.Mag = "-";
        view.SkyBgd = {kNotAvailable, PanelColour::Neutral, {}};
        clarity2.DayCondition = 0;
        clarity2.MagnitudeSec = 0.0;
        m_goodCondition.Validprevious = false;
        return;
    }
    view.LightSF = FloatToAutoText(reading.Lumex);
    // The magnitude, not the raw Lumex value, drives both the panel class and the clarity record.
    const double magnitude = LightToMagnitude(reading.Lumex);
    clarity2.MagnitudeSec = magnitude;
    view.Mag = FloatToAutoText(magnitude);
    Classification light =
        SkyBackgroundClass(magnitude, setup.SeuilNight, setup.SeuilDawn, setup.SeuilDay);
    view.SkyBgd = light.Panel;
    clarity2.DayCondition = light.State;
}
