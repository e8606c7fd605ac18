#include "dialogs/DarkCountCalibration.h"

#include "model/InterfaceText.h"
#include "model/NumberText.h"

std::string DarkCountText(double value) {
    return Format("%1.5f", value);
}

DarkCountResult EvaluateDarkCount(const TCalibrationPD &first, const TCalibrationPD &last) {
    DarkCountResult result;
    if (last.GainLight != first.GainLight || last.DividLight != first.DividLight ||
        last.DividLight != 1 || last.GainLight != 100) {
        result.Refusal =
            TrText("DarkCount",
                   "La mesure n'est pas valide, de la lumière a du arriver sur la photodiode...");
        return result;
    }
    // A counter that wrapped between the readings still gives the right count.
    const Cardinal difference = last.Counter - first.Counter;
    result.Difference = difference;

    // The time stamps come from the PC's clock: a clock set back during the pause would give a
    // negative rate, which no range check of "too large" would catch.
    const double seconds = (last.DateMes - first.DateMes) * 24 * 3600;
    if (!(seconds > 0)) {
        result.Refusal = TrText("DarkCount", "La mesure n'est pas valide, l'horloge du PC a été "
                                             "changée pendant la mesure...");
        return result;
    }
    const double value = difference / seconds / 100;
    result.Value = value;

    // Judged as handed over: a value that rounds to 0.01000 is refused, as the edit would.
    double handedOver = 0;
    if (!TryStrToFloat(DarkCountText(value), handedOver))
        handedOver = value;
    if (handedOver > kDarkCountMax) {
        result.Refusal = Format(TrText("DarkCount", "La valeur finale (%1.5f) est trop importante "
                                                    "! Il doit y avoir des fuites de lumière..."),
                                value);
    } else if (handedOver < kDarkCountMin) {
        result.Refusal =
            Format(TrText("DarkCount", "La valeur finale (%1.5f) est trop faible ! Le compteur de "
                                       "la photodiode n'a pas avancé pendant la mesure..."),
                   value);
    } else {
        result.Accepted = true;
    }
    return result;
}
