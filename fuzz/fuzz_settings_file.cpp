// The settings file as a person may have edited it: the reader, the typed reads of the store
// (every kind of entry), and a rewrite. What a read finds must not change when the file is
// rewritten: a rewrite that turned a value into a comment would lose a setting.
#include "fuzz/FuzzCheck.h"

#include "model/RegistryDocument.h"
#include "model/RegistryKeys.h"
#include "model/SettingsStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// One file for the whole run, in the run's temporary folder, removed at exit.
class ScratchFile {
public:
    ScratchFile() {
        const char *tmp = std::getenv("TMPDIR");
        m_name =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-settings-XXXXXX";
        m_fd = ::mkstemp(m_name.data());
        FUZZ_CHECK(m_fd >= 0);
    }
    ~ScratchFile() {
        ::close(m_fd);
        ::unlink(m_name.c_str());
    }
    void replace(const std::uint8_t *data, std::size_t size) {
        FUZZ_CHECK(::ftruncate(m_fd, 0) == 0);
        FUZZ_CHECK(::pwrite(m_fd, data, size, 0) == static_cast<ssize_t>(size));
    }
    const std::string &name() const { return m_name; }

private:
    std::string m_name;
    int m_fd = -1;
};

void sameFinds(const TRegDocument &first, const TRegDocument &second) {
    for (const TRegKey &key : first.keys()) {
        FUZZ_CHECK(second.keyExists(key.Path));
        for (const TRegValue &value : key.Values) {
            const TRegValue *before = first.findValue(key.Path, value.Name);
            const TRegValue *after = second.findValue(key.Path, value.Name);
            FUZZ_CHECK(before != nullptr && after != nullptr);
            FUZZ_CHECK(before->kind == after->kind && before->Data == after->Data);
        }
    }
}

// Each kind of typed entry once: the integer widths with and without a range, enumerations,
// booleans, reals, texts and the date stored as 8 bytes.
void readTyped(TDatabaseRegistry &store) {
    Word months = 2, port = 1, factor = 3;
    std::int32_t interval = 60, cloudy = -5;
    TlogVerbose verbose = LogBasic;
    TFileVersionDataCS layout = VavuvArezovII_File;
    bool bluetooth = false;
    double display = 1, offset = 0.0025;
    std::string file = "recfile.txt";
    Byte rh = 90, jpeg = 100;
    Cardinal integration = 60, webInterval = 60;
    store.read(RegSetting::NbMonthtoLoad, months);
    store.read(RegSetting::PortCom, port);
    store.read(RegSetting::UnderSampleDataFactor, factor);
    store.read(RegSetting::InterVal_REC_EEP_sec, interval);
    store.read(RegSetting::SeuilCloudy, cloudy);
    store.read(RegSetting::VerboseLevel, verbose);
    store.read(RegSetting::FileVAvuvArezovVersion, layout);
    store.read(RegSetting::BlueTooth, bluetooth);
    store.read(RegSetting::DateDisplay, display);
    store.read(RegSetting::Offset_Photodiode, offset);
    store.read(RegSetting::BoltWoodFileName, file);
    store.read(RegSetting::CloseCriteriaRH, rh);
    store.read(RegSetting::JpegCompress, jpeg);
    store.read(RegSetting::DiodeIntegrationTimeSec, integration);
    store.read(RegSetting::intervallSec, webInterval);
    FUZZ_CHECK(months >= 1 && months <= 12);
    FUZZ_CHECK(factor >= 1);
    FUZZ_CHECK(interval >= 1 && interval <= 65535);
    FUZZ_CHECK(cloudy >= -50 && cloudy <= 50);
    FUZZ_CHECK(verbose >= LogBasic && verbose <= LogExpert);
    FUZZ_CHECK(layout >= VavuvArezov_NOFile && layout <= VavuvArezovII_File);
    FUZZ_CHECK(jpeg >= 1 && jpeg <= 100);
    FUZZ_CHECK(webInterval <= 65535);
    double scale = 0;
    std::string scaleDate;
    store.read(RegSetting::ScaleX1.in("\\GraphicScales\\ImageSkyCl\\"), scale);
    store.read(RegSetting::ScaleX1_date.in("\\GraphicScales\\ImageSkyCl\\"), scaleDate);
    std::string text;
    store.ReadText("\\Config", "FileData", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const TRegDocument document = TRegDocument::parse(text);
    const std::string rewritten = document.format();
    const TRegDocument reread = TRegDocument::parse(rewritten);
    sameFinds(document, reread);
    FUZZ_CHECK(reread.format() == rewritten);

    static ScratchFile file;
    file.replace(data, size);
    TRegStoreLocation location;
    location.FileName = file.name();
    TDatabaseRegistry store(location); // a fresh store reads the file afresh
    readTyped(store);
    return 0;
}
