// Pure conversions of the sensor head's raw words, bytes and voltages into physical quantities.
#pragma once

#include "model/DateTime.h"
#include "model/Records.h"

#include <optional>
#include <string>

// 100^(1/5): one magnitude is a factor PogsonRatio in brightness. Set by ConversionsInit().
extern double PogsonRatio;

// Module start-up and exit of the conversions (the first of the program's own modules).
void ConversionsInit();
void ConversionsExit();

double RawToVolts(Word w);
Word BytesToWord(Byte high, Byte low);
double RawToPowerVolts(Word w);
// Relative humidity in %, clamped to 0..100.
double RawToHumidity(Word w, double correctionFactor);
double RawToAmbientTemp(Word w);
Cardinal BytesToLongWord(Byte b1, Byte b2, Byte b3, Byte b4);
// 16-point compass text ("N", "N-NE"... in French); sector 17..255 gives "Pas de données".
// Raises ERangeError when the rounded sector is outside 0..255.
std::string WindDirToText(Single degrees);
// Sector 0..15 to degrees; -1 for any other sector.
double WindIndexToDeg(Byte sector);
double TenthToValue(Word w);
double SpeedMsToKmh(double ms);
// Dew point in °C from humidity (%) and temperature (°C); 0 when the computation fails.
double DewPointCalc(double humidity, double temperature);
Byte BcdToByte(Byte b);
Byte ByteToBcd(Byte b);
// 1 / x; raises EZeroDivide for 0.
double Inverse(double x);

// Counter increase per second between two light readings, times divider / gain. No value when
// the rate cannot be computed: no time elapsed (or the clock went back), gain 0 or divider 0.
std::optional<double> LightFrequency(Cardinal counter, Cardinal previousCounter, TDateTime date,
                                     TDateTime previousDate, Byte divider, Byte gain);
// The same over `seconds` between the two readings.
std::optional<double> LightFrequencyOver(Cardinal counter, Cardinal previousCounter, double seconds,
                                         Byte divider, Byte gain);
// log10(signal - offset); valid when the signal is above the offset and the result above -5.
// Not above the offset (or not a finite signal): 0 and not valid.
double LightLog10(double signal, double offset, bool &valid);
// The same for a rate that LightFrequency could not compute: 0 and not valid.
double LightLog10(std::optional<double> signal, double offset, bool &valid);
// Sky brightness in magnitudes per square arc-second from a log level.
double LightToMagnitude(double logLevel);

double SkyVoltsToDeg(double volts);
// Thermistor of the rain sensor; 0 when the computation fails.
double ThermistorToDeg(double volts);

// The head's 3-byte float, most significant byte first. Encoding raises Exception
// "Float_ToFloat24->Overflow" when the exponent does not fit (or x is not finite).
void Float_ToFloat24(double x, Byte &b1, Byte &b2, Byte &b3);
double Float24_ToFloat(Byte b1, Byte b2, Byte b3);

bool ByteToBool(Byte b);
// 4-20 mA anemometer and wind vane: false (output 0) below 3.6 mA, a broken loop.
bool AnalogWindSpeed(Word w, Single &speed);
bool AnalogWindDir(Word w, Single &direction);

// Amplifier gains of the infrared stages from their digital potentiometer settings.
// PotToGainStage1(0) would be an infinite gain: raises ERangeError.
double PotToGainStage1(Byte pot);
double PotToGainStage2(Byte pot);
// Raises ERangeError when the setting falls outside 0..255 (gain 1 or less included).
Byte GainStage2ToPot(double gain);

// Wind chill in °C; false (output untouched) for an invalid gust, a speed of 4.8 km/h or less,
// or a temperature above 10 °C.
bool WindChill(bool valid, double speedMs, double temperature, double &windChill);
