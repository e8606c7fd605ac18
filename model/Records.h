// The shared records of the measurement model: one reading, the history, the settings record
// with its head-side triples, and the module's globals with their start-up defaults.
#pragma once

#include "model/DateTime.h"
#include "model/PcClock.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using Single = float;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using Cardinal = std::uint32_t;

// One reading. Kept naturally aligned in memory; the 74-byte packed file image is produced by
// the record codec of the data files, field by field, little-endian.
struct TcapteursInfos {
    TDateTime DateSysteme = 0;
    Single ValueSkyVolts = 0;
    Single ValueSkyDeg = 0;
    Single ValueCanVolts = 0;
    Single ValueCanDeg = 0;
    Single ValueTempDeg = 0;
    Single ValueTempFceDeg = 0;
    Single DeltaTempDeg = 0;
    Single Humidity = 0;
    Single DewPoint = 0;
    Single WindSpeedMax_ms = 0;
    Single DirSpeedMax_deg = 0;
    bool ValidWindGUST = false;
    Byte RainStatus = 0;
    Byte PowerRainDet = 0;
    Cardinal LightValueAbs = 0;
    Byte GainLight = 0;
    Byte DividLight = 0;
    bool ValidLight = false;
    double Lumex = 0;
    Single PowerVolts = 0;

    bool operator==(const TcapteursInfos &) const = default;
};

constexpr std::size_t kCapteursInfosFileSize = 74;

using TADouble = std::vector<double>;

// A monthly file as this history last wrote or read it: a digest of its content (none for a
// file only read: its bytes are compared when a save needs to know) and what the file system
// said of the file then.
struct MonthFileStamp {
    std::optional<std::uint64_t> Digest;
    std::int64_t Size = -1;
    std::int64_t ModifiedNs = 0;
    std::uint64_t Inode = 0;
    bool operator==(const MonthFileStamp &) const = default;
};

// What the history knows of one month and of its file (kept by the data files under the
// history's Lock).
struct MonthState {
    // Every point of the month's file is in the history: the month is written from memory
    // (deletions persist, an emptied month is written with no point). A month not held whole is
    // merged with its file when saved, so its other points are never lost.
    bool HeldWhole = false;
    // Of a month held whole, its file as last written or read: a month whose points and file are
    // both unchanged since is not written again.
    std::optional<MonthFileStamp> Stamp;
    // Its file holds points without a usable date, which name no month: an edit of such points
    // rewrites this file.
    bool HoldsUndated = false;
    // The number of the change that last brought a point not yet in the month's file: every save
    // writes the month whatever the PC's clock says, and the history is not emptied before the
    // point is on disk.
    std::optional<std::uint64_t> Unsaved;
    // Files beside the month's file holding points of the month that file could not take at a
    // close (loaded at the start, or written at this close), each as it was then: they go once the
    // month's file holds their points.
    std::vector<std::pair<std::string, MonthFileStamp>> KeptBeside;
    // The last change whose points are in the newest of those files (or, when there is none, in
    // the month's own file, which could not be written again): up to it, the month's points are
    // on disk.
    std::optional<std::uint64_t> KeptUpTo;
};

// The in-memory history, in time order (new points join it through MergeIntoHistory). Writers
// hold Lock; readers hold it while they walk the points or take a copy (the memory download
// grows it from the communication thread).
struct TTDataStation {
    std::vector<TcapteursInfos> Points;
    mutable std::mutex Lock;
    // The months by MonthIndex, each with what the data files know of it, and the folder of
    // their files (a save into another folder holds no month of it whole).
    std::map<std::int64_t, MonthState> Months;
    std::string MonthsFolder;
    // Numbers the changes that mark a month not saved.
    std::uint64_t LastChange = 0;
};

// Whether two points were decoded from the same record of the head's memory, with the same
// settings: the same time stamp and every field the record gives (temperature, humidity and dew
// point, sky, rain, wind, light level, and the gain and divider of a light value), with the zeros
// a record leaves where a reading has its rain sensor, detector and supply. What the record does
// not give is left out: the light counter, and the gain and divider of a record without a light
// value, which are the live reading's of the moment it was decoded. A reading of a poll never
// matches.
bool SameHeadRecord(const TcapteursInfos &a, const TcapteursInfos &b);

// Day numbers of the dates some month holds: years 1 to 9999.
inline constexpr TDateTime kFirstUsableDate = -693593.0;
inline constexpr TDateTime kPastUsableDates = 2958466.0;
// A date some month holds; false for a value that is no number, an infinity or a date outside
// years 1 to 9999 (a damaged record): such a point cannot be placed in time.
constexpr bool IsUsableDate(TDateTime date) {
    return date >= kFirstUsableDate && date < kPastUsableDates;
}
// year x 12 + month - 1 of a date, so month arithmetic crosses years; false for a date no month
// can hold (not IsUsableDate).
bool MonthIndexOf(TDateTime date, std::int64_t &index);
// year x 12 + month - 1.
constexpr std::int64_t MonthIndex(int year, int month) {
    return static_cast<std::int64_t>(year) * 12 + (month - 1);
}
// Notes that the month of `date` holds a point not yet saved (a date no month can hold is
// left out). The caller holds Data.Lock.
void MarkUnsaved(TTDataStation &Data, TDateTime date);

// Room kept after the history's points for the readings to come (the load leaves it, and
// MergeIntoHistory grows a full history by it): a month of one-minute readings. Storing a
// reading then does not copy the whole history (a year of it is some 40 MB) and its memory stays
// near the size of its files.
inline constexpr std::size_t kHistoryHeadroom = 31 * 1440;

// A head-side value: what the head last reported, what this system wants it to use, and
// whether Value has been read from the head since start.
template <typename T> struct TT_Triple {
    T Value{};
    T DefaultValue{};
    bool Valid = false;
};
using TT_Int = TT_Triple<std::int32_t>;
using TT_Long = TT_Triple<Cardinal>;
using TT_Byt = TT_Triple<Byte>;
using TT_Double = TT_Triple<double>;
using TT_Bool = TT_Triple<bool>;

struct TRoofCloserCriterias {
    TT_Bool Enabled;
    TT_Double TempSky;
    TT_Byt RH;
    TT_Byt Wind;
    TT_Bool Light;
};

struct TSetupInfos_Hardware {
    TT_Int InterVal_Rec_EEPROM;
    TT_Int AdresseEEPROM;
    TT_Int NbloopsData;
    TT_Double LastDateSyst;
    TT_Long DateSinceBoot;
    TT_Bool DisableHeater;
    TT_Int Gain_stage1_IR;
    TT_Int Gain_stage2_IR;
    double RH_Correction = 0;
    std::string Version;
    Word PortCOM = 0;
    bool OverBlueTooth = false;
    double OffsetLevelLight = 0;
    TT_Bool DefrostEnabled;
    TT_Bool RainCleanEnabled;
    TT_Bool RainStatus;
    TT_Bool RoofSwitchActive;
};

struct TSetupWebPublish {
    bool Enabled = false;
    std::string HostName;
    std::string login;
    std::string PassWord;
    std::string RemotePath;
    bool PassiveFTP = false;
    Cardinal IntervallSec = 0;
    std::int32_t Lx_AllGraphs = 0;
    std::int32_t Ly_AllGraphs = 0;
    std::int32_t Lx_GrWspeed = 0;
    std::int32_t Ly_GrWspeed = 0;
    std::int32_t L_GrWDir = 0;
    Byte CompressionLevelJPEG = 0;
};

enum TlogVerbose : std::uint8_t { LogBasic, LogExpert };

enum TTypeDataGraph : std::uint8_t {
    Lighdata,
    IRData,
    MoistureData,
    TempData,
    WinData,
    VoltsData,
    IRData_Minus_Sol,
    HeatData
};

enum TFileVersionDataCS : std::uint8_t {
    VavuvArezov_NOFile,
    VavuvArezovI_File,
    VavuvArezovII_File
};

struct TlogFile {
    TlogVerbose VerboseLevel = LogBasic;
};

struct TSetupInfos {
    TRoofCloserCriterias RoofCloserCriterias;
    TSetupInfos_Hardware SetupInfos_HW;
    std::int32_t SeuilCloudy = 0;
    std::int32_t SeuilVeryCloudy = 0;
    std::int32_t SeuilWindy_km = 0;
    std::int32_t SeuilVeryWindy_km = 0;
    double SeuilNight = 0;
    double SeuilDawn = 0;
    double SeuilDay = 0;
    double SeuilHumidity = 0;
    double SeuilDry = 0;
    std::string FileDataStored;
    double RangeDateDisplay = 0;
    bool MagniDisplay = false;
    Cardinal InterValQuickPoolSec = 0;
    Cardinal InterValLightPoolSec = 0;
    TSetupWebPublish SetupWebPublish;
    TlogFile Log;
    bool Unit_Fahrenheit = false;
    bool Unit_Mph = false;
    std::int32_t TimeMinIntSavDatas = 0;
    Word UnderSampleDataFactor = 0;
    TFileVersionDataCS FileVAvuvArezovVersion = VavuvArezov_NOFile;
    std::string BoltWoodFileName;
    std::string Sound_at_RelayClose;
    std::string Soft_OnRelayClose;
    std::string Sound_on_goodCond;
    std::string Sound_on_Rainning;
    std::string Sound_on_BadCond;
    Word NbMonthtoLoad = 0;
};

// The scale of one time-series graph; DY and DX are the plot interior in pixels.
struct TgraphicSetupSky {
    double MinY = 0, MaxY = 0, MinX = 0, MaxX = 0, DY = 0, DX = 0;
};

// One reading of the head's light counter for the dark-count calibration.
struct TCalibrationPD {
    TDateTime DateMes = 0;
    Cardinal Counter = 0;
    Byte GainLight = 0;
    Byte DividLight = 0;
};

// Edge detector of a condition, for alarms that sound once per change.
struct TToggle_bool {
    bool PreviousState = false;
    bool Validprevious = false;
    bool CurrentState = false;
};

constexpr Cardinal DataFileSignature = 0xF78A1112u;

// The module's globals, alive for the whole run.
extern TSetupInfos SetupInfos;
extern TcapteursInfos CapteursInfos; // latest reading, written under CS_Data
extern TTDataStation DataStation;
extern bool SimulationMode;
extern bool DebugMode;
extern bool FormReady;
extern Cardinal EEPROMNbRecords;
extern TDateTime LightPrevDate;
// When the previous light reading was taken, on the time since boot: the light rate is measured
// over it, so a change of the PC's clock between two readings does not change the rate, and a
// sleep of the PC between them counts as the head's counter counts it. None before the first
// reading.
extern std::optional<BootClock::time_point> LightPrevTick;
extern Cardinal LightDeltaCounter;
extern Cardinal LightPrevCounter;
extern Byte LightPrevGain;
extern Byte LightPrevDivid;

// Sets every global of the module to its start-up value (the defaults of the settings record).
void DataDeclaraInit();
// Releases what the module owns; the history is not saved here.
void DataDeclaraExit();
// The settings record as it stands after DataDeclaraInit(), for tests and for dialogs' resets.
TSetupInfos DefaultSetupInfos();
