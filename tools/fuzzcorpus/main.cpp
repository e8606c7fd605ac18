// fuzzcorpus: writes the seed corpora of the fuzz targets from the tests' fixtures.
//
//   fuzzcorpus <folder>      (the repository's fuzz/corpus)
//
// The replies and memory records are those of the fake head, read through the real port object
// on its pseudo-terminal, and put on the line as they are and with each line fault the fake head
// can inject; data files, settings and port tables are written by the program's own writers or
// copied from the tests. Run it again when a format changes, and commit what it wrote.
#include "model/DataRecordCodec.h"
#include "model/DateTime.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"
#include "sensorlink/ComObjRs232.h"
#include "sensorlink/MemoryRecord.h"
#include "sensorlink/OrderCodec.h"
#include "sensorlink/TermiosLine.h"
#include "tests/support/FakeHeadModel.h"
#include "tests/support/FakeSensorHead.h"
#include "tests/support/SettingsTexts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes each seed as its own file, root/target/name, and keeps a count of the write calls for the
// summary that main prints.
class Corpus {
public:
    explicit Corpus(fs::path root)
        : m_root(std::move(root)) {}
    // The target's folder is created on demand, so a new fuzz target needs no folder beforehand.
    // The file is opened in binary mode, so the bytes land unchanged, and a seed of the same name
    // from an earlier run is replaced.
    void write(const std::string &target, const std::string &name, const Bytes &bytes) {
        const fs::path folder = m_root / target;
        fs::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        ++m_written;
    }
    // Text seeds go through the byte overload one char per byte, so both kinds are counted alike.
    void write(const std::string &target, const std::string &name, const std::string &text) {
        write(target, name, Bytes(text.begin(), text.end()));
    }
    int written() const { return m_written; }

private:
    fs::path m_root;
    int m_written = 0;
};

// Each name becomes the suffix of a seed, as in "readings-bad-checksum". The map iterates in the
// enum's order, so those seeds are always produced in that order; Fault::None has no entry, so
// every seed from this table carries a fault.
const std::map<FakeSensorHead::Fault, const char *> kFaults = {
    {FakeSensorHead::Fault::NoAnswer, "no-answer"},
    {FakeSensorHead::Fault::BadChecksum, "bad-checksum"},
    {FakeSensorHead::Fault::WrongStart, "wrong-start"},
    {FakeSensorHead::Fault::ShortHeader, "short-header"},
    {FakeSensorHead::Fault::ShortBody, "short-body"},
    {FakeSensorHead::Fault::LengthZero, "length-zero"},
    {FakeSensorHead::Fault::LengthAbove22, "length-above-22"},
    {FakeSensorHead::Fault::JunkBefore, "junk-before"},
};

// The fake head's payload for each order, as the port object received it.
std::map<std::uint8_t, TArrayByte> headReplies(FakeHeadModel &model, FakeSensorHead &head) {
    // The real port object is opened as port 1 on the pseudo-terminal's slave side, so every
    // payload below has passed through the program's own framing and checks.
    TComObjRs232 port;
    port.OpenOnLine(1, TermiosLine::open(head.slavePath()));
    std::map<std::uint8_t, TArrayByte> replies;
    // Each plain order is one byte. replies[code] creates the map entry that the reply is then
    // read into.
    for (std::uint8_t code : {OrderCode::Version, OrderCode::Gains, OrderCode::Readings,
                              OrderCode::Wind, OrderCode::States, OrderCode::Light})
        port.SendOrder_ReceiveFeedBack({code}, replies[code]);
    port.SendOrder_ReceiveFeedBack(RecordRequest(1), replies[OrderCode::ReadRecord]);
    // With digital wind off, the head answers the analog wind order. The Wind reply given in that
    // state goes into noDigital and is dropped, so replies[Wind] keeps the digital reply taken
    // above.
    model.change([](FakeHeadModel::State &s) { s.digitalWind = false; });
    TArrayByte noDigital;
    port.SendOrder_ReceiveFeedBack({OrderCode::Wind}, noDigital);
    replies[OrderCode::AnalogWind] = {};
    port.SendOrder_ReceiveFeedBack({OrderCode::AnalogWind}, replies[OrderCode::AnalogWind]);
    port.SendOrder_ReceiveFeedBack(SetDateRequest(Now(), 60), replies[OrderCode::SetDate]);
    return replies;
}

// Order code, then what the head put on the line for it.
void append(Bytes &session, std::uint8_t code, const TArrayByte &payload,
            FakeSensorHead::Fault fault = FakeSensorHead::Fault::None) {
    // A session is a flat run of (order byte, wire bytes) pairs. The wire pieces are the frame the
    // fake head would put on the line for that payload, with the fault applied, laid end to end.
    session.push_back(code);
    for (const TArrayByte &piece : FakeSensorHead::wirePieces(payload, fault))
        session.insert(session.end(), piece.begin(), piece.end());
}

// The clock and the light values are pinned so the replies built from them don't follow the time
// of the run.
void replyFrames(Corpus &corpus) {
    FakeSensorHead head;
    FakeHeadModel model(head);
    model.change([](FakeHeadModel::State &s) {
        s.fixedClock = EncodeDate(2024, 3, 9) + EncodeTime(21, 30, 5, 0);
        s.countsPerSecond = 50;
        s.lightCounter = 123456;
    });
    // Record 1 is dated noon of the pinned day (0.5 of a day), so the ReadRecord reply holds a
    // known record.
    model.writeRecord(1, FakeMemoryPoint{EncodeDate(2024, 3, 9) + 0.5});
    const auto replies = headReplies(model, head);
    const std::uint8_t start[] = {OrderCode::Version, OrderCode::Gains};
    const std::uint8_t poll[] = {OrderCode::Readings, OrderCode::Wind, OrderCode::States};

    Bytes good;
    for (std::uint8_t code : start)
        append(good, code, replies.at(code));
    for (std::uint8_t code : poll)
        append(good, code, replies.at(code));
    // Five pairs: Version and Gains as at start-up, then one poll of Readings, Wind and States.
    corpus.write("fuzz_reply_frames", "start-and-poll", good);

    Bytes analog;
    append(analog, OrderCode::Readings, replies.at(OrderCode::Readings));
    // The Wind reply here is a hand-made 14-byte payload rather than the head's reply. After it
    // come AnalogWind and States, as in a poll of a head without digital wind.
    append(analog, OrderCode::Wind, TArrayByte{0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    append(analog, OrderCode::AnalogWind, replies.at(OrderCode::AnalogWind));
    append(analog, OrderCode::States, replies.at(OrderCode::States));
    corpus.write("fuzz_reply_frames", "poll-analog-wind", analog);

    Bytes light, records, clock;
    // The same Light reply twice in one session.
    append(light, OrderCode::Light, replies.at(OrderCode::Light));
    append(light, OrderCode::Light, replies.at(OrderCode::Light));
    corpus.write("fuzz_reply_frames", "light-twice", light);
    append(records, OrderCode::Version, replies.at(OrderCode::Version));
    append(records, OrderCode::ReadRecord, replies.at(OrderCode::ReadRecord));
    corpus.write("fuzz_reply_frames", "version-and-record", records);
    append(clock, OrderCode::SetDate, replies.at(OrderCode::SetDate));
    corpus.write("fuzz_reply_frames", "set-date", clock);

    // A poll whose readings reply comes with each line fault, then the rest of the poll.
    for (const auto &[fault, name] : kFaults) {
        Bytes faulty;
        // Only the Readings frame is faulty; the Wind and States frames that follow are well
        // formed.
        append(faulty, OrderCode::Readings, replies.at(OrderCode::Readings), fault);
        append(faulty, OrderCode::Wind, replies.at(OrderCode::Wind));
        append(faulty, OrderCode::States, replies.at(OrderCode::States));
        corpus.write("fuzz_reply_frames", std::string("readings-") + name, faulty);
    }
    // The frames of the frame tests: a one-byte payload, an empty one, L = 0.
    corpus.write("fuzz_reply_frames", "frame-tests",
                 Bytes{OrderCode::SetDate, 0x1F, 0x02, 0x07, 0x28, OrderCode::SetDate, 0x1F, 0x01,
                       0x20, OrderCode::SetDate, 0x1F, 0x00});
}

void memoryRecords(Corpus &corpus) {
    const TDateTime day = EncodeDate(2024, 3, 9);
    std::vector<FakeMemoryPoint> points(6);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The records are an hour apart (i/24 of a day). The divider and gain codes cycle through
        // 0 to 3, and the sectors run 0, 3, 6, 9, 12, 15.
        points[i].time = day + static_cast<double>(i) / 24;
        points[i].dividerCode = static_cast<unsigned>(i % 4);
        points[i].gainCode = static_cast<unsigned>((i + 1) % 4);
        points[i].sector = static_cast<unsigned>(i * 3 % 16);
    }
    // Each of these points departs from the defaults in exactly one field, so every seed record
    // shows a different case.
    points[1].raining = true;
    points[2].windMeasured = false;
    points[3].lightCounter.reset();
    points[4].gustMs = 51.1;
    points[5].lightCounter = 0xFFFFFE;
    // Interval 60 s (low byte first), the pointer after the six records, no wrap.
    Bytes seed{60, 0, 0, 0, static_cast<std::uint8_t>(points.size() * 17), 0};
    // The records follow the six header bytes in order, each encoded by the fake head's own
    // encoder.
    for (const FakeMemoryPoint &p : points) {
        const FakeRecordBytes record = FakeHeadModel::EncodeRecord(p);
        seed.insert(seed.end(), record.begin(), record.end());
    }
    corpus.write("fuzz_memory_record", "six-records", seed);
    // A wrapped memory with its pointer in the middle, and an interval of 0.
    Bytes wrapped{0, 0, 0x01, 0x00, 0x00, 3};
    const FakeRecordBytes record = FakeHeadModel::EncodeRecord(points[0]);
    wrapped.insert(wrapped.end(), record.begin(), record.end());
    corpus.write("fuzz_memory_record", "wrapped-interval-zero", wrapped);
}

// There are 24 points, 1.25 days apart, so the last one (i = 23) falls at 1 March + 28.75 days,
// still in March. Gusts are invalid (−1) when i is a multiple of 3, light is valid for even i, and
// only i = 5 has rain.
void dataFiles(Corpus &corpus) {
    const TDateTime start = EncodeDate(2024, 3, 1);
    std::vector<TcapteursInfos> month(24);
    for (std::size_t i = 0; i < month.size(); ++i) {
        TcapteursInfos &p = month[i];
        p.DateSysteme = start + static_cast<double>(i) * 1.25;
        p.ValueTempDeg = 10 + static_cast<float>(i % 7);
        p.Humidity = 40 + static_cast<float>(i % 30);
        p.ValidWindGUST = i % 3 != 0;
        p.WindSpeedMax_ms = p.ValidWindGUST ? 2.5f : -1;
        p.ValidLight = i % 2 == 0;
        p.Lumex = p.ValidLight ? 1.5 : 0;
        p.RainStatus = i == 5 ? 1 : 0;
    }
    corpus.write("fuzz_data_file", "march", EncodeDataFile(month));
    // An empty list gives the encoder's output with no points.
    corpus.write("fuzz_data_file", "empty", EncodeDataFile({}));
    Bytes cut = EncodeDataFile(month);
    // Dropping the last 30 bytes leaves a file that ends partway.
    cut.resize(cut.size() - 30);
    corpus.write("fuzz_data_file", "cut-short", cut);
    // Points out of order and one of February, as older versions could leave them.
    std::vector<TcapteursInfos> mixed(month.begin(), month.begin() + 4);
    // Swapping the second and third points breaks the date order, and the fourth point is moved
    // back into February.
    std::swap(mixed[1], mixed[2]);
    mixed[3].DateSysteme = EncodeDate(2024, 2, 28);
    corpus.write("fuzz_data_file", "out-of-order", EncodeDataFile(mixed));
}

void settingsFiles(Corpus &corpus) {
    const fs::path scratch = fs::temp_directory_path() / "fuzzcorpus-settings.reg";
    // The scratch file is removed first, so the store starts from nothing and the seed holds only
    // the values written below.
    fs::remove(scratch);
    {
        TRegStoreLocation location;
        location.FileName = scratch.string();
        TDatabaseRegistry store(location);
        TDatabaseRegistry::Batch batch(store);
        // The values cover each kind of setting the store writes: words, a bool, doubles, a
        // negative int32, enums, a string, a byte, a cardinal, and keys under a subfolder.
        store.write(RegSetting::NbMonthtoLoad, Word{3});
        store.write(RegSetting::PortCom, Word{4});
        store.write(RegSetting::BlueTooth, true);
        store.write(RegSetting::Offset_Photodiode, 0.0025);
        store.write(RegSetting::VerboseLevel, LogExpert);
        store.write(RegSetting::SeuilCloudy, std::int32_t{-5});
        store.write(RegSetting::UnderSampleDataFactor, Word{3});
        store.write(RegSetting::FileVAvuvArezovVersion, VavuvArezovII_File);
        store.write(RegSetting::BoltWoodFileName, std::string("/srv/observatory/recfile.txt"));
        store.write(RegSetting::CloseCriteriaRH, Byte{90});
        store.write(RegSetting::CloseCriteriaTempSky, -10.5);
        store.write(RegSetting::intervallSec, Cardinal{60});
        store.write(RegSetting::ScaleX1.in("\\GraphicScales\\ImageSkyCl\\"), 45361.25);
        store.write(RegSetting::ScaleX1_date.in("\\GraphicScales\\ImageSkyCl\\"),
                    std::string("09/03/2024"));
        batch.commit();
    }
    // The file is read whole, as bytes, into a text seed; the scratch file is then removed.
    std::ifstream in(scratch, std::ios::binary);
    corpus.write("fuzz_settings_file", "written-by-the-store",
                 std::string(std::istreambuf_iterator<char>(in), {}));
    fs::remove(scratch);

    // The settings tests' files edited by hand.
    corpus.write("fuzz_settings_file", "edited-by-hand", HandEditedSettingsText());
    corpus.write("fuzz_settings_file", "broken-lines", BrokenLinesSettingsText());
}

void portTables(Corpus &corpus) {
    // The first byte is the port the program sets.
    corpus.write("fuzz_port_table", "readme-example",
                 std::string("\x03") + "COM3=/dev/ttyUSB0     # USB serial adapter\n"
                                       "COM4=/dev/ttyACM0     # USB CDC device\n"
                                       "COM5=/dev/rfcomm0     # Bluetooth, after `rfcomm bind`\n"
                                       "  # a line of comment\n"
                                       "COM6 = /dev/pts/7\t# the fake head \r\n");
    // Port 1 appears three times, in different spellings, the first with a relative device.
    corpus.write("fuzz_port_table", "relative-and-repeated",
                 std::string("\x01") + "COM1=ttyS0\ncom1=/dev/ttyS4\nCOM01=/dev/ttyS5\n");
}

void formulas(Corpus &corpus) {
    // The first byte picks the edit: bit 0 a float edit, bit 1 bounds.
    const char *texts[] = {"2+3*4", "(1+2)*3", "2*(1+2+3)", "-(2+3)", "1+2)", ".5",
                           "7/2",   "1E-3",    "0.00001",   "3*-2",   "4/0",  "2147483648"};
    // The type byte cycles 0, 1, 2, 3. Reading it by the bits above, 0 means neither edit and 3
    // means both; for example "7/2" is text 6, whose type 2 asks for bounds only. The seeds are
    // named text-0 to text-11.
    int n = 0;
    for (const char *text : texts) {
        const char type = static_cast<char>(n % 4);
        corpus.write("fuzz_number_formula", "text-" + std::to_string(n++),
                     std::string(1, type) + text);
    }
}

} // namespace

// Anything but exactly one argument ends with exit code 2. The generators all write into the one
// corpus, and the count printed is the number of write calls.
int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzzcorpus <folder>\n";
        return 2;
    }
    Corpus corpus{fs::path(argv[1])};
    replyFrames(corpus);
    memoryRecords(corpus);
    dataFiles(corpus);
    settingsFiles(corpus);
    portTables(corpus);
    formulas(corpus);
    std::cout << corpus.written() << " seeds written under " << argv[1] << "\n";
    return 0;
}
